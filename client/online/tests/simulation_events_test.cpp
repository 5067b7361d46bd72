// Subscriptions of views of one entity: heard only for their own entity's events, in the
// order of every subscription, from the delivery their entity is known at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

struct EventStep : EventBase {
  static constexpr int kId = 9201;
  explicit EventStep(EntityRef w) : walker(w) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return false; }
  uint32_t Hash() const override { return uint32_t(walker.Raw()); }
  EntityRef walker;
};

// A view that hears the steps and names its entity as a view does: none until bound.
struct StepView {
  std::string name;
  EntityRef entity;
  int asked = 0;  // how many times its entity was asked for
  static EntityRef Whose(const void* view) {
    auto* v = static_cast<StepView*>(const_cast<void*>(view));
    ++v->asked;
    return v->entity;
  }
};

class SimulationEventsTest : public ::testing::Test {
 protected:
  SimulationEventsTest() {
    EngineLog::SetEcho(false);
    engine = std::make_unique<Engine>();
  }
  ~SimulationEventsTest() override {
    for (const void* l : listeners) SimulationEvents::UnsubscribeListener(l);
  }
  void Hear(StepView& v) {
    listeners.push_back(&v);
    SimulationEvents::SubscribeAbout<&EventStep::walker>(&v, &StepView::Whose, [this, &v](const EventStep& e) {
      calls.push_back(v.name + " " + std::to_string(e.walker.index));
    });
  }
  void HearAll(const std::string& name) {
    listeners.push_back(&name);
    SimulationEvents::Subscribe<EventStep>(&name, [this, name](const EventStep& e) {
      calls.push_back(name + " " + std::to_string(e.walker.index));
    });
  }
  void Step(int32_t index, int32_t version = 1) { SimulationEvents::Publish(EventStep({index, version}), runner); }

  std::unique_ptr<Engine> engine;
  SimulationRunner runner;
  std::vector<const void*> listeners;
  std::vector<std::string> calls;
};

TEST_F(SimulationEventsTest, AViewHearsOnlyItsOwnEntitysIndexInTheOrderOfAllSubscriptions) {
  StepView a{"a", {3, 1}}, b{"b", {5, 2}};
  const std::string all = "all";
  Hear(a);
  HearAll(all);
  Hear(b);
  Step(3);
  Step(5, 7);  // b's index, another version: handed on, for the handler's own check
  Step(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"a 3", "all 3", "all 5", "b 5", "all 4"}));
  EXPECT_EQ(a.asked, 1) << "a bound view's entity is asked for once";
}

TEST_F(SimulationEventsTest, AViewBoundAfterSubscribingHearsItsEntityFromThenOn) {
  StepView late{"late", EntityRef::None()};
  Hear(late);
  Step(2);
  EXPECT_TRUE(calls.empty());
  late.entity = {2, 1};
  Step(2);
  Step(6);
  EXPECT_EQ(calls, (std::vector<std::string>{"late 2"}));
}

TEST_F(SimulationEventsTest, AViewDroppedDuringADeliveryIsNotAskedForItsEntity) {
  StepView gone{"gone", EntityRef::None()};
  const std::string first = "first";
  listeners.push_back(&first);
  SimulationEvents::Subscribe<EventStep>(&first, [&](const EventStep&) {
    calls.push_back("first");
    SimulationEvents::UnsubscribeListener(&gone);
  });
  Hear(gone);
  Step(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  EXPECT_EQ(gone.asked, 0);
}

}  // namespace
}  // namespace ht
