// Engine signals: listeners in the order they were added, a walk over the list the
// Invoke began with whatever its listeners change, and signals that change alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/signal.h"

namespace ht {
namespace {

using Heard = std::vector<std::string>;

TEST(SignalTest, AnInvokeCallsTheListenersItBeganWithWhateverTheyChange) {
  Signal<int> signal;
  Heard heard;
  ListenerId second = 0, third = 0;
  // Names longer than a string's own room: a listener that ran after its end would read
  // freed storage (and a sanitizer would say so).
  const std::string firstName = "the first listener, which removes itself and the third";
  signal.Add([&, firstName](int v) {
    heard.push_back(firstName + " " + std::to_string(v));
    signal.Remove(1);  // itself
    signal.Remove(third);
    signal.Add([&](int w) { heard.push_back("added by the first " + std::to_string(w)); });
  });
  second = signal.Add([&](int v) { heard.push_back("second " + std::to_string(v)); });
  third = signal.Add([&](int v) { heard.push_back("third " + std::to_string(v)); });
  EXPECT_EQ(signal.Count(), 3u);

  signal.Invoke(1);
  EXPECT_EQ(heard, (Heard{firstName + " 1", "second 1", "third 1"})) << "a removed one still hears this walk";
  EXPECT_EQ(signal.Count(), 2u);

  heard.clear();
  signal.Invoke(2);
  EXPECT_EQ(heard, (Heard{"second 2", "added by the first 2"})) << "an added one hears the next walk";

  heard.clear();
  signal.Remove(second);
  signal.Remove(12345);  // no such listener: nothing
  signal.Invoke(3);
  EXPECT_EQ(heard, (Heard{"added by the first 3"}));

  signal.Clear();
  EXPECT_EQ(signal.Count(), 0u);
  heard.clear();
  signal.Invoke(4);
  EXPECT_TRUE(heard.empty());
  const ListenerId next = signal.Add([&](int) { heard.push_back("after clear"); });
  EXPECT_GT(next, third) << "ids are never handed out twice";
  signal.Invoke(5);
  EXPECT_EQ(heard, (Heard{"after clear"}));
}

TEST(SignalTest, ANestedInvokeSeesTheChangesMadeSoFar) {
  Signal<> signal;
  Heard heard;
  bool nested = false;
  signal.Add([&] {
    heard.push_back("outer");
    if (nested) return;
    nested = true;
    signal.Add([&] { heard.push_back("late"); });
    signal.Invoke();
  });
  signal.Invoke();
  EXPECT_EQ(heard, (Heard{"outer", "outer", "late"}));
}

TEST(SignalTest, AListenerMayEndTheSignalsOwner) {
  struct Owner {
    Signal<> ended;
  };
  auto owner = std::make_unique<Owner>();
  Heard heard;
  const std::string name = "a listener that runs after the owner has gone";
  owner->ended.Add([&] {
    heard.push_back("ends it");
    owner.reset();
  });
  owner->ended.Add([&heard, name] { heard.push_back(name); });
  owner->ended.Invoke();
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(heard, (Heard{"ends it", name}));
}

TEST(SignalTest, ACopiedSignalChangesAlone) {
  Signal<> original;
  Heard heard;
  original.Add([&] { heard.push_back("shared"); });
  Signal<> copy = original;
  copy.Add([&] { heard.push_back("the copy's"); });
  original.Remove(1);
  copy.Invoke();
  original.Invoke();
  EXPECT_EQ(heard, (Heard{"shared", "the copy's"}));
  EXPECT_EQ(original.Count(), 0u);
  EXPECT_EQ(copy.Count(), 2u);
}

}  // namespace
}  // namespace ht
