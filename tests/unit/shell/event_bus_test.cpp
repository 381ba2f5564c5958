#include "shell/event_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/task_pool.h"

namespace pellucora::shell {
namespace {

using ::testing::ElementsAre;

TEST(EventBus, CallsListenersOfTheEventSynchronouslyInOrder) {
  EventBus bus;
  std::vector<std::string> calls;
  bus.listen("a", [&](std::string_view payload) { calls.push_back("1:" + std::string(payload)); });
  bus.listen("b", [&](std::string_view payload) { calls.push_back("b:" + std::string(payload)); });
  auto second =
      bus.listen("a", [&](std::string_view payload) { calls.push_back("2:" + std::string(payload)); });
  bus.emit("a", "x");
  bus.unlisten(second);
  bus.emit("a", "y");
  EXPECT_THAT(calls, ElementsAre("1:x", "2:x", "1:y"));
}

TEST(EventBus, AListenerMayEmitAndUnlistenWhileBeingCalled) {
  EventBus bus;
  std::vector<std::string> calls;
  EventBus::ListenerId self = 0;
  self = bus.listen("outer", [&](std::string_view) {
    calls.emplace_back("outer");
    bus.unlisten(self);
    bus.emit("inner", "");
  });
  bus.listen("inner", [&](std::string_view) { calls.emplace_back("inner"); });
  bus.emit("outer", "");
  bus.emit("outer", "");
  EXPECT_THAT(calls, ElementsAre("outer", "inner"));
}

TEST(EventBus, EmitToReachesItsTargetAndListenersOfEveryTarget) {
  EventBus bus;
  std::vector<std::string> calls;
  bus.listen("e", [&](std::string_view) { calls.emplace_back("any"); });
  bus.listen("e", [&](std::string_view) { calls.emplace_back("main"); }, "main");
  bus.listen("e", [&](std::string_view) { calls.emplace_back("other"); }, "other");
  bus.emit_to("main", "e", "");
  EXPECT_THAT(calls, ElementsAre("any", "main"));
  calls.clear();
  bus.emit("e", "");
  EXPECT_THAT(calls, ElementsAre("any", "main", "other")) << "an emit without target reaches all";
}

TEST(TaskPool, RunsSpawnedTasksOnAnotherThread) {
  TaskPool pool(2);
  std::promise<std::thread::id> ran_on;
  pool.spawn([&ran_on] { ran_on.set_value(std::this_thread::get_id()); });
  auto future = ran_on.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(TaskPool, RunsEveryTaskEvenWhenMoreThanItsThreads) {
  TaskPool pool(2);
  std::atomic<int> done = 0;
  std::promise<void> all;
  for (int i = 0; i < 10; ++i) {
    pool.spawn([&] {
      if (++done == 10) all.set_value();
    });
  }
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(done.load(), 10);
}

}  // namespace
}  // namespace pellucora::shell
