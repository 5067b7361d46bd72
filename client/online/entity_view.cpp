#include "client/online/entity_view.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/simengine/engine_components.h"

namespace ht {

void EntityView::OnDestroy() {
  if (binding_ != nullptr) ++binding_->viewsDestroyed_;
}

EntityView* EntityView::Of(const GameObject* object) {
  return object != nullptr ? object->GetComponentInParent<EntityView>() : nullptr;
}

void EntityViewBinding::AddTemplate(std::string prefabPath, Selector selects) {
  templates_.push_back({std::move(prefabPath), std::move(selects)});
  walkedVerified_ = walkedPredicted_ = {};
}

EntityViewBinding::BoundList::iterator EntityViewBinding::LowerBound(EntityRef entity) {
  return std::lower_bound(views_.begin(), views_.end(), entity,
                          [](const Bound& b, EntityRef e) { return b.entity < e; });
}

EntityViewBinding::BoundList::const_iterator EntityViewBinding::LowerBound(EntityRef entity) const {
  return std::lower_bound(views_.begin(), views_.end(), entity,
                          [](const Bound& b, EntityRef e) { return b.entity < e; });
}

EntityView* EntityViewBinding::ViewOf(EntityRef entity) const {
  auto it = LowerBound(entity);
  return it == views_.end() || it->entity != entity ? nullptr : it->view.Get();
}

std::vector<EntityView*> EntityViewBinding::Views() const {
  std::vector<EntityView*> out;
  for (const Bound& b : views_)
    if (EntityView* v = b.view.Get()) out.push_back(v);
  return out;
}

void EntityViewBinding::Attach(SimulationRunner& game) {
  Detach();
  game_ = &game;
  seenVerified_ = seenPredicted_ = nullptr;
  walkedVerified_ = walkedPredicted_ = {};
  if (EventDispatcher* events = game.Events())
    subscription_ = events->SubscribeAll([this](const EventBase& e) { OnEvent(e); });
}

void EntityViewBinding::Started(bool resync) {
  if (game_ == nullptr) return;
  CreateMissing();
  views_.reserve(views_.size() + kViewsMadeRoomFor);
  standing_.reserve(views_.capacity());
  ViewCallbacks::CallAll(resync ? ViewCallbacks::Kind::GameResync : ViewCallbacks::Kind::GameStart, *game_);
}

void EntityViewBinding::OnEvent(const EventBase& event) {
  if (game_ == nullptr) return;
  CreateMissing();
  SimulationEvents::Publish(event, *game_);
}

void EntityViewBinding::CreateMissing() {
  const Frame* verified = game_->VerifiedFrame();
  const Frame* predicted = game_->PredictedFrame();
  const bool verifiedAdvanced =
      verified != nullptr && (verified != seenVerified_ || verified->Number() != seenVerifiedTick_);
  const bool predictedAdvanced = predicted != nullptr && predicted != verified &&
                                 (predicted != seenPredicted_ || predicted->Number() != seenPredictedTick_);
  if (!verifiedAdvanced && !predictedAdvanced) return;
  // A view destroyed from outside is made again by the walk of its entity's frame. That is
  // asked only when a frame's walk would be left out otherwise (its layout is the one its
  // last walk saw): a walk made anyway finds every such view.
  auto sameLayout = [](const Frame& f, const Walked& w) { return w.frame == &f && w.layout == f.Layout(); };
  const bool lostMatters = !templates_.empty() && ((verifiedAdvanced && sameLayout(*verified, walkedVerified_)) ||
                                                   (predictedAdvanced && sameLayout(*predicted, walkedPredicted_)));
  const bool mayBeLost = lostMatters && (viewsDestroyed_ != viewsDestroyedSeen_ || unwokenViewBound_);
  const bool viewLost =
      mayBeLost && std::any_of(views_.begin(), views_.end(), [](const Bound& b) { return b.view.Get() == nullptr; });
  if (lostMatters && !viewLost) viewsDestroyedSeen_ = viewsDestroyed_;
  if (verifiedAdvanced) {
    seenVerified_ = verified;
    seenVerifiedTick_ = verified->Number();
    CreateMissing(*verified, walkedVerified_, viewLost);
  }
  if (predictedAdvanced) {
    seenPredicted_ = predicted;
    seenPredictedTick_ = predicted->Number();
    CreateMissing(*predicted, walkedPredicted_, viewLost);
  }
}

void EntityViewBinding::CreateMissing(const Frame& frame, Walked& walked, bool viewLost) {
  if (templates_.empty()) return;
  // The templates select by the components an entity holds: while the frame's layout is
  // the one its last walk saw, every entity a template selects has its view (or failed),
  // unless a view was destroyed since.
  if (!viewLost && walked.frame == &frame && walked.layout == frame.Layout()) return;
  walked = {&frame, frame.Layout()};
  // When every template selects among the holders of a component, only those entities
  // can need a view: a few dozen instead of every entity.
  if (std::all_of(templates_.begin(), templates_.end(), [](const Template& t) { return t.holders != nullptr; })) {
    CreateMissingAmongHolders(frame);
    return;
  }
  // The slots are walked in index order, as the views are kept: one pass along the views
  // beside the walk finds each entity's view (or its absence) without a look-up.
  auto view = views_.begin();
  for (int i = 0, n = frame.EntityCapacity(); i < n; ++i) {
    const EntityRef e = frame.EntityAt(i);
    if (!e.IsValid()) continue;
    while (view != views_.end() && view->entity < e) ++view;
    if (view != views_.end() && view->entity == e && view->view.Get() != nullptr) continue;
    if (failed_.contains(e)) continue;
    for (const Template& t : templates_) {
      if (!t.Selects(frame, e)) continue;
      Bind(t, e);
      // Binding wakes the view's components: the place beside the walk is found again
      // rather than trusted.
      view = std::upper_bound(views_.begin(), views_.end(), e,
                              [](EntityRef e, const Bound& b) { return e < b.entity; });
      break;
    }
  }
}

// The same walk as over every slot (by ascending index, the first template that selects
// an entity making its view), over the holders only: a bit per slot marks them, and one
// pass over the views clears those that have a live view.
void EntityViewBinding::CreateMissingAmongHolders(const Frame& frame) {
  const size_t words = (size_t(frame.EntityCapacity()) + 63) / 64;
  holders_.assign(words, 0);
  for (const Template& t : templates_)
    for (EntityRef e : t.holders(frame)) holders_[size_t(e.index) / 64] |= uint64_t{1} << (e.index % 64);
  unviewed_.assign(holders_.begin(), holders_.end());
  for (const Bound& b : views_) {
    const EntityRef e = b.entity;
    const size_t word = size_t(e.index) / 64;
    const uint64_t bit = uint64_t{1} << (e.index % 64);
    // A holder is the frame's live entity in its slot.
    if (word < words && (unviewed_[word] & bit) != 0 && frame.Exists(e) && b.view.Get() != nullptr)
      unviewed_[word] &= ~bit;
  }
  bool bound = false;
  for (size_t word = 0; word < words; ++word)
    for (uint64_t bits = holders_[word]; bits != 0; bits &= bits - 1) {
      const int index = int(word * 64) + std::countr_zero(bits);
      if (!bound && (unviewed_[word] & (uint64_t{1} << (index % 64))) == 0) continue;
      const EntityRef e = frame.EntityAt(index);
      if (bound) {
        // Binding wakes the view's components: the later holders' views are looked up
        // afresh rather than trusted.
        auto it = LowerBound(e);
        if (it != views_.end() && it->entity == e && it->view.Get() != nullptr) continue;
      }
      if (failed_.contains(e)) continue;
      for (const Template& t : templates_) {
        if (!t.Selects(frame, e)) continue;
        Bind(t, e);
        bound = true;
        break;
      }
    }
}

void EntityViewBinding::Bind(const Template& t, EntityRef entity) {
  GameObject* object = Resources::Instantiate(t.path);
  if (object == nullptr) {
    failed_.insert(entity);  // logged by the registry once; not tried again every tick
    return;
  }
  EntityView* view = object->GetComponent<EntityView>();
  if (view == nullptr) view = object->AddComponent<EntityView>();
  view->entity_ = entity;
  view->game_ = game_;
  view->binding_ = this;
  view->templatePath_ = t.path;
  Bound bound;
  bound.entity = entity;
  bound.raw = view;
  bound.view = view;
  auto at = LowerBound(entity);
  const size_t index = size_t(at - views_.begin());
  const Standing standing{entity, &view->transform()};
  if (at == views_.end() || at->entity != entity) {
    views_.insert(at, std::move(bound));
    standing_.insert(standing_.begin() + ptrdiff_t(index), standing);
  } else {
    *at = std::move(bound);
    standing_[index] = standing;
  }
  view->onBound.Invoke(*view);
  if (!view->awoken_) unwokenViewBound_ = true;
}

namespace {

float ToFloat(FP value) { return float(value.raw) / 65536.f; }
Vector3 PositionOf(const Transform3D& t) { return {ToFloat(t.position.X), ToFloat(t.position.Y), ToFloat(t.position.Z)}; }
Quaternion RotationOf(const Transform3D& t) {
  return {ToFloat(t.rotation.X), ToFloat(t.rotation.Y), ToFloat(t.rotation.Z), ToFloat(t.rotation.W)};
}

}  // namespace

// The setters of a root object compare the bits they are given with those it holds and
// change nothing when they are the same: such an object is left alone.
inline bool EntityViewBinding::StandsAt(const Transform& object, const Transform3D& t) {
  if (object.parent() != nullptr) return false;
  const Vector3 p = object.localPosition();
  const Quaternion r = object.localRotation();
  const Vector3 position = PositionOf(t);
  const Quaternion rotation = RotationOf(t);
  return std::memcmp(&p, &position, sizeof p) == 0 && std::memcmp(&r, &rotation, sizeof r) == 0;
}

// The object stands where its entity's transform says.
void EntityViewBinding::Place(Transform& object, const Transform3D& t) {
  object.SetPosition(PositionOf(t));
  object.SetRotation(RotationOf(t));
}

void EntityViewBinding::Update() {
  if (game_ == nullptr) return;
  CreateMissing();
  const Frame* verified = game_->VerifiedFrame();
  const Frame* predicted = game_->PredictedFrame();
  // Only a destroy counted since the last update found them all live can have taken a
  // view (one that never woke would not be counted).
  const uint64_t destroyedBefore = viewsDestroyed_;
  const bool askAll = unwokenViewBound_ || destroyedBefore != viewsDestroyedPlaced_;
  bool anyGone = false;
  for (size_t i = 0; i < views_.size(); ++i) {
    const Standing standing = standing_[i];
    const EntityRef entity = standing.entity;
    // The predicted frame's placement, the verified one's while the prediction does not
    // have the entity (a transform found is of the live entity: it exists there). An
    // entity without one leaves its object where it is.
    const Transform3D* at = nullptr;
    bool exists = false;
    if (predicted != nullptr) {
      at = predicted->Get<Transform3D>(entity);
      exists = at != nullptr || predicted->Exists(entity);
    }
    if (!exists && verified != nullptr) {
      at = verified->Get<Transform3D>(entity);
      exists = at != nullptr || verified->Exists(entity);
    }
    // A view's destroy (of another view's object below it, say) may come in the middle.
    // Unless one may have, every view lives: an entry going is taken out at the end of the
    // update that marked it, so one met here is live, and its entry is not read.
    const bool askRef = askAll || viewsDestroyed_ != destroyedBefore;
    if (exists && (!askRef || views_[i].view.Get() != nullptr)) {
      if (at != nullptr && !StandsAt(*standing.object, *at)) Place(*standing.object, *at);
      continue;
    }
    Bound& bound = views_[i];
    EntityView* view = askRef ? bound.view.Get() : bound.raw;
    // Gone with its entity, or destroyed from outside (made again while the entity lives).
    // The entry stays, marked, until the walk's end: what the view's destroy calls finds
    // no view of the entity there.
    bound.raw = nullptr;
    anyGone = true;
    // Destroyed from outside: its entry goes now, so the next walk of each frame, not
    // left out for an unchanged layout, is what makes it again, even when no walk of a
    // frame came between its destroy and now (it went with a view met earlier in this
    // walk, or in an update that advanced no frame).
    if (exists) walkedVerified_ = walkedPredicted_ = {};
    if (view != nullptr) {
      view->game_ = nullptr;
      view->binding_ = nullptr;
      if (!view->stayWhile || !view->stayWhile()) Object::Destroy(view->gameObject());
      else leaving_.emplace_back(view);
      i = size_t(LowerBound(entity) - views_.begin());
    }
    views_[i].view = nullptr;
  }
  if (anyGone) {
    size_t kept = 0;
    for (size_t i = 0; i < views_.size(); ++i) {
      if (views_[i].raw == nullptr) continue;
      if (kept != i) {
        views_[kept] = std::move(views_[i]);
        standing_[kept] = standing_[i];
      }
      ++kept;
    }
    views_.erase(views_.begin() + ptrdiff_t(kept), views_.end());
    standing_.resize(kept);
  }
  if (viewsDestroyed_ == destroyedBefore) viewsDestroyedPlaced_ = destroyedBefore;
  std::erase_if(leaving_, [](const Ref<EntityView>& ref) {
    EntityView* view = ref.Get();
    if (view != nullptr && view->stayWhile && view->stayWhile()) return false;
    if (view != nullptr) Object::Destroy(view->gameObject());
    return true;
  });
  std::erase_if(failed_, [&](EntityRef e) {
    return !(verified != nullptr && verified->Exists(e)) && !(predicted != nullptr && predicted->Exists(e));
  });
  ViewCallbacks::CallAll(ViewCallbacks::Kind::UpdateView, *game_);
}

void EntityViewBinding::Detach() {
  if (game_ == nullptr) return;
  SimulationRunner& game = *game_;
  if (EventDispatcher* events = game.Events(); events != nullptr && subscription_ != 0)
    events->Unsubscribe(subscription_);
  subscription_ = 0;
  game_ = nullptr;
  viewsDestroyed_ = viewsDestroyedSeen_ = viewsDestroyedPlaced_ = 0;
  unwokenViewBound_ = false;
  if (!Engine::Exists()) {  // the engine went first, and its objects with it
    views_.clear();
    standing_.clear();
    leaving_.clear();
    failed_.clear();
    return;
  }
  ViewCallbacks::CallAll(ViewCallbacks::Kind::GameDestroyed, game);
  for (const Bound& b : views_) {
    if (EntityView* view = b.view.Get()) {
      view->game_ = nullptr;
      view->binding_ = nullptr;
      Object::Destroy(view->gameObject());
    }
  }
  for (const Ref<EntityView>& ref : leaving_)
    if (EntityView* view = ref.Get()) Object::Destroy(view->gameObject());
  views_.clear();
  standing_.clear();
  leaving_.clear();
  failed_.clear();
}

}  // namespace ht
