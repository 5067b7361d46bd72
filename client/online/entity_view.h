// The entity-view binding of a running match: object templates instantiated per
// simulation entity and bound to it.
//
// The match's set-up names which entities get which template (the first rule that
// selects an entity wins):
//
//   runner.views.AddTemplateFor<CharacterFields>("Characters/Character");
//
// An entity gets its view as soon as it exists in the predicted or the verified frame, and
// at the latest before any event of the tick that created it is delivered, so a view
// always hears the events about its entity. The view is destroyed once its entity exists
// in neither frame (checked after each update, never while events are delivered), and
// every view goes when the match's simulation shuts down.
//
// After every update each view's object is placed at its entity's Transform3D (the predicted
// frame's, else the verified one's), as the simulation engine's entity views follow their
// entities; an entity without one leaves its object where it is.
//
// An instantiated template gets an `EntityView` (the template may carry one itself). Its
// entity is none while the template's components wake (their Awake and OnEnable run before
// the binding), then set for good; `onBound` tells the object's components when.
//
// The binding also delivers the match's simulation events to `SimulationEvents` and calls
// the `ViewCallbacks` components; the runner drives it (see simulation_runner.h).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "platform/simengine/component_registry.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/frame.h"

namespace ht {

class EntityViewBinding;
class EventBase;
class SimulationRunner;

class EntityView final : public Component {
 public:
  // The bound entity; none until bound.
  EntityRef Entity() const { return entity_; }
  bool IsBound() const { return entity_.IsValid(); }
  // The match the entity lives in; null until bound and after the match shut down.
  SimulationRunner* Game() const { return game_; }
  // The prefab path this view was made from.
  const std::string& TemplatePath() const { return templatePath_; }

  Signal<EntityView&> onBound;
  // Asked when the entity has gone: true keeps the object until it turns false.
  std::function<bool()> stayWhile;

  // The entity view of an object or of its nearest ancestor that has one.
  static EntityView* Of(const GameObject* object);

 private:
  friend class EntityViewBinding;
  void Awake() override { awoken_ = true; }
  void OnDestroy() override;
  EntityRef entity_;
  SimulationRunner* game_ = nullptr;
  // The binding while this is one of its views: told when the view is destroyed (only
  // an awoken component hears OnDestroy).
  EntityViewBinding* binding_ = nullptr;
  bool awoken_ = false;
  std::string templatePath_;
};

class EntityViewBinding {
 public:
  using Selector = std::function<bool(const Frame&, EntityRef)>;

  // Entities that `selects` get an instance of the prefab at `prefabPath`. A selector
  // answers from the components an entity holds, never from their values: a frame is
  // walked again for entities without views only once its layout (Frame::Layout) changed.
  void AddTemplate(std::string prefabPath, Selector selects);
  // Entities that have component T.
  template <class T>
  void AddTemplateFor(std::string prefabPath) {
    AddTemplate(std::move(prefabPath), [](const Frame& f, EntityRef e) { return f.Has<T>(e); });
    templates_.back().component = &ComponentTypeId<T>::value;
    templates_.back().holders = &HoldersOf<T>;
  }
  // Entities that have component T and that `selects` selects (it is asked of T's
  // holders only).
  template <class T>
  void AddTemplateAmong(std::string prefabPath, Selector selects) {
    AddTemplate(std::move(prefabPath), std::move(selects));
    templates_.back().holders = &HoldersOf<T>;
  }
  void ClearTemplates() {
    templates_.clear();
    walkedVerified_ = walkedPredicted_ = {};
  }

  // The view bound to an entity; null when it has none.
  EntityView* ViewOf(EntityRef entity) const;
  int ViewCount() const { return int(views_.size()); }
  std::vector<EntityView*> Views() const;  // by entity

  // Driven by the runner: the session was built (before its first tick); the simulation
  // runs (from its first tick, or from a given frame); the frame's simulation step is done
  // (views follow the frames, then every ViewCallbacks gets its per-frame update); the
  // simulation goes (ViewCallbacks are told, then every view is destroyed).
  void Attach(SimulationRunner& game);
  void Started(bool resync);
  void Update();
  void Detach();

 private:
  friend class EntityView;  // tells of its destruction
  struct Template {
    std::string path;
    Selector selects;
    // AddTemplateFor's: the component type's id, read when asked (the type may be
    // registered after the template is added), so the check needs no call through
    // `selects` (every entity without a view is asked of every template each tick).
    const int* component = nullptr;
    bool Selects(const Frame& f, EntityRef e) const {
      return component != nullptr ? f.HasComponent(*component, e) : selects(f, e);
    }
    // The entities among which it selects (AddTemplateFor's and AddTemplateAmong's): a
    // frame's walk for entities without views then visits only the holders of the
    // templates' components, not every entity; null: any entity.
    EntitySelection (*holders)(const Frame&) = nullptr;
  };
  template <class T>
  static EntitySelection HoldersOf(const Frame& f) {
    return f.Filter<T>();
  }
  // A frame's walk for entities without views, and the layout (Frame::Layout) it saw.
  struct Walked {
    const Frame* frame = nullptr;
    uint64_t layout = 0;
  };
  void CreateMissing();  // views for the entities of frames not looked at since they last advanced
  // The walk of one frame, left out while its layout is the one the last walk saw and no
  // view was lost since.
  void CreateMissing(const Frame& frame, Walked& walked, bool viewLost);
  void CreateMissingAmongHolders(const Frame& frame);
  void Bind(const Template& t, EntityRef entity);
  // One view of the binding, kept in entity order.
  struct Bound {
    EntityRef entity;
    // The view, and a reference that tells whether it still lives; null: going (its
    // entity went, or the view was destroyed from outside).
    EntityView* raw = nullptr;
    Ref<EntityView> view;
  };
  using BoundList = std::vector<Bound>;
  // What a frame's update reads of a view, beside its entry (same position): four views
  // to a cache line. Most views are of things that stand still, and telling that needs no
  // more than the entity's transform and the view's object.
  struct Standing {
    EntityRef entity;
    // The view's object's transform (it lives as long as the view's object does).
    Transform* object = nullptr;
  };
  BoundList::iterator LowerBound(EntityRef entity);
  BoundList::const_iterator LowerBound(EntityRef entity) const;
  // Whether the view's object stands where the entity's transform puts it: a root object
  // that holds its floats (placing it there would change nothing).
  static bool StandsAt(const Transform& object, const Transform3D& t);
  static void Place(Transform& object, const Transform3D& t);
  void OnEvent(const EventBase& event);

  std::vector<Template> templates_;
  BoundList views_;
  // By the position of each view in views_: what the update reads of it.
  std::vector<Standing> standing_;
  // Room made ahead for views the match makes later (pick-ups come and go all match long,
  // and their most at once grows with the fights), rather than in its middle.
  static constexpr size_t kViewsMadeRoomFor = 256;
  std::vector<Ref<EntityView>> leaving_;  // views of gone entities finishing what they show
  std::set<EntityRef> failed_;  // entities whose template could not be instantiated
  // A walk among holders: a bit per entity slot of the frame, for the entities that hold
  // a template's component, and for those of them without a live view (kept storage).
  std::vector<uint64_t> holders_, unviewed_;
  // Views destroyed while bound (EntityView::OnDestroy), and how many of those had been
  // when the views were last all found live: only a destroy since can have left a view
  // lost, unless a view never woke (then it would not have told).
  uint64_t viewsDestroyed_ = 0, viewsDestroyedSeen_ = 0;
  // The same count when the last update found every view live: while it stands (and
  // every view woke), each view is live still and its references are not asked.
  uint64_t viewsDestroyedPlaced_ = 0;
  bool unwokenViewBound_ = false;
  SimulationRunner* game_ = nullptr;
  int subscription_ = 0;
  // The frames whose entities have their views: which frame, at which tick.
  const Frame* seenVerified_ = nullptr;
  const Frame* seenPredicted_ = nullptr;
  int32_t seenVerifiedTick_ = -1, seenPredictedTick_ = -1;
  Walked walkedVerified_, walkedPredicted_;
};

}  // namespace ht
