// The store's change notices: what each change says, how changes in a row
// are gathered, and a delivery that runs later on another thread.
#include "loader/catalogue/store_notices.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"

namespace vrx::catalogue {
namespace {

struct Notices : ::testing::Test {
  Catalogue catalogue;
  StationStore store{catalogue};
  std::vector<StoreChange> heard;
  std::vector<std::size_t> deliveries;  // changes per delivery
  int id = store.Notices().Subscribe([this](const std::vector<StoreChange>& changes) {
    heard.insert(heard.end(), changes.begin(), changes.end());
    deliveries.push_back(changes.size());
  });
};

// Each mutator says what it changed; reading says nothing, not even when it
// finds a register the firmware lacks.
TEST_F(Notices, EveryMutatorSaysWhatItChanged) {
  struct Case {
    const char* what;
    std::function<void(StationStore&)> change;
    std::vector<StoreChange> said;
  };
  const std::vector<Case> cases = {
      {"value", [](StationStore& s) { s.StoreValue(3, 41001, 5); }, {{3, 41001, 41001}}},
      // Delivered at once here: the value, then its mark.
      {"value and mark",
       [](StationStore& s) { s.StoreValueMarked(3, 41002, 6); },
       {{3, 41002, 41002}, {3, 41002, 41002}}},
      {"held value", [](StationStore& s) { s.StoreValueMarked(3, 41001, 5); }, {}},
      {"mark", [](StationStore& s) { s.SetWriteMark(4, 40010); }, {{4, 40010, 40010}}},
      {"run failed", [](StationStore& s) { s.MarkUnsupported(5, 40010, 16); }, {{5, 40010, 40025}}},
      {"run moved",
       [](StationStore& s) { s.RecheckUnsupported(5, 40010, 4); },
       {{5, 40010, 40013}}},
      {"one station's marks", [](StationStore& s) { s.ClearUnsupported(6); }, {{6, 30000, 49999}}},
      {"stations", [](StationStore& s) { s.RebuildLoopLists(); }, {{}}},
      {"image back", [](StationStore& s) { s.RestoreImage(s.SaveImage()); }, {{}}},
      {"everything", [](StationStore& s) { s.Reset(); }, {{}}},
      {"read",
       [](StationStore& s) {
         std::uint16_t v = 0;
         s.ReadValue(3, 41001, v);
       },
       {}},
      {"written directly",
       [](StationStore& s) { s.Changed(7, 30100, 30112); },
       {{7, 30100, 30112}}},
  };
  for (const Case& c : cases) {
    heard.clear();
    c.change(store);
    EXPECT_EQ(heard, c.said) << c.what;
  }
  catalogue.versionTable.Set(41003, "0300");
  for (int i = 0; i < 4; ++i)
    store.Record(3).versionCode[i] = static_cast<std::uint16_t>("0200"[i]);
  heard.clear();
  std::uint16_t v = 0;
  EXPECT_EQ(store.ReadValue(3, 41003, v), 1);
  EXPECT_TRUE(store.IsUnsupported(3, 41003));
  EXPECT_TRUE(heard.empty());
  // Clearing every mark or every write mark tells each station.
  store.ClearWriteMarks();
  ASSERT_EQ(heard.size(), 32u);
  EXPECT_EQ(heard.back(), (StoreChange{32, 40000, 49999}));
}

// With a delivery of its own (the GUI thread's event loop), changes made in
// a row, on any thread, reach the listeners once, a range per station, the
// stations first; a listener that goes is not called.
TEST_F(Notices, ADeliveryGathersWhatChangedMeanwhile) {
  std::deque<std::function<void()>> posted;
  store.Notices().SetDelivery(
      [&](std::function<void()> call) { posted.push_back(std::move(call)); });
  std::thread worker([this] {
    for (int reg = 40010; reg < 40026; ++reg) store.StoreValue(2, reg, 1);
    store.MarkUnsupported(9, 41000, 4);
    store.StoreValue(2, 40005, 1);
    store.RebuildLoopLists();
  });
  worker.join();
  EXPECT_TRUE(heard.empty());
  ASSERT_EQ(posted.size(), 1u);
  posted.front()();
  posted.pop_front();
  EXPECT_EQ(heard, (std::vector<StoreChange>{{}, {2, 40005, 40025}, {9, 41000, 41003}}));
  EXPECT_EQ(deliveries, std::vector<std::size_t>{3});

  heard.clear();
  store.StoreValue(1, 40001, 1);
  store.Notices().Unsubscribe(id);
  ASSERT_EQ(posted.size(), 1u);
  posted.front()();
  EXPECT_TRUE(heard.empty());
}

// A delivery posted before the store went finds nothing to call.
TEST(NoticesLifetime, ADeliveryAfterTheStoreWentDoesNothing) {
  std::function<void()> late;
  int heard = 0;
  {
    Catalogue catalogue;
    StationStore store{catalogue};
    store.Notices().Subscribe([&](const std::vector<StoreChange>&) { ++heard; });
    store.Notices().SetDelivery([&](std::function<void()> call) { late = std::move(call); });
    store.StoreValue(1, 40001, 1);
  }
  ASSERT_TRUE(late);
  late();
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace vrx::catalogue
