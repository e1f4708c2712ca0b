#pragma once
// What a store told its listeners, for tests that check a command tells
// what it changed (the tree and the sheet refresh from these notices).
#include <vector>

#include "loader/catalogue/station_store.h"

namespace vrx::test {

class StoreNoticeLog {
 public:
  explicit StoreNoticeLog(catalogue::StationStore& store) : store_(store) {
    id_ = store_.Notices().Subscribe([this](const std::vector<catalogue::StoreChange>& changes) {
      for (const catalogue::StoreChange& c : changes) {
        if (c.Stations())
          ++stationNotices;
        else
          values.push_back(c);
      }
    });
  }
  ~StoreNoticeLog() { store_.Notices().Unsubscribe(id_); }
  StoreNoticeLog(const StoreNoticeLog&) = delete;
  StoreNoticeLog& operator=(const StoreNoticeLog&) = delete;

  void Clear() {
    stationNotices = 0;
    values.clear();
  }
  bool Quiet() const { return stationNotices == 0 && values.empty(); }

  int stationNotices = 0;                      // the stations themselves changed
  std::vector<catalogue::StoreChange> values;  // register ranges, as delivered

 private:
  catalogue::StationStore& store_;
  int id_ = 0;
};

}  // namespace vrx::test
