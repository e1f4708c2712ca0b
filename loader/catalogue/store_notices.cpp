#include "loader/catalogue/store_notices.h"

#include <algorithm>
#include <utility>

namespace vrx::catalogue {

namespace {
constexpr int kStationSlots = 33;  // 1..32, 0 unused
}  // namespace

struct StoreNotices::State {
  std::mutex mutex;  // guards everything below
  std::vector<std::pair<int, Listener>> listeners;
  int nextId = 1;
  Post post;
  bool scheduled = false;  // a delivery is posted and has not run yet
  bool stations = false;
  struct Range {
    bool dirty = false;
    int first = 0, last = 0;
  };
  std::array<Range, kStationSlots> ranges{};
};

StoreNotices::StoreNotices() : state_(std::make_shared<State>()) {}

int StoreNotices::Subscribe(Listener listener) {
  std::lock_guard lock(state_->mutex);
  const int id = state_->nextId++;
  state_->listeners.emplace_back(id, std::move(listener));
  return id;
}

void StoreNotices::Unsubscribe(int id) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->listeners, [id](const auto& l) { return l.first == id; });
}

void StoreNotices::SetDelivery(Post post) {
  std::lock_guard lock(state_->mutex);
  state_->post = std::move(post);
}

void StoreNotices::Changed(int station, int firstRegister, int lastRegister) {
  if (station < 1 || station >= kStationSlots || lastRegister < firstRegister) return;
  std::unique_lock lock(state_->mutex);
  if (state_->listeners.empty()) return;  // nobody shows the store
  State::Range& r = state_->ranges[static_cast<std::size_t>(station)];
  if (!r.dirty) {
    r = {true, firstRegister, lastRegister};
  } else {
    r.first = std::min(r.first, firstRegister);
    r.last = std::max(r.last, lastRegister);
  }
  Schedule(lock);
}

void StoreNotices::StationsChanged() {
  std::unique_lock lock(state_->mutex);
  if (state_->listeners.empty()) return;
  state_->stations = true;
  Schedule(lock);
}

void StoreNotices::Schedule(std::unique_lock<std::mutex>& lock) {
  if (state_->scheduled) return;
  state_->scheduled = true;
  if (!state_->post) {
    lock.unlock();
    Deliver(state_);
    return;
  }
  // The delivery may run after the store is gone: it holds the state only
  // as long as somebody else does.
  const Post post = state_->post;
  lock.unlock();
  post([weak = std::weak_ptr<State>(state_)] {
    if (const auto state = weak.lock()) Deliver(state);
  });
}

void StoreNotices::Deliver(const std::shared_ptr<State>& state) {
  std::vector<StoreChange> changes;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(state->mutex);
    state->scheduled = false;
    if (state->stations) changes.push_back({});
    state->stations = false;
    for (int s = 1; s < kStationSlots; ++s) {
      State::Range& r = state->ranges[static_cast<std::size_t>(s)];
      if (r.dirty) changes.push_back({s, r.first, r.last});
      r = {};
    }
    for (const auto& [id, l] : state->listeners) listeners.push_back(l);
  }
  // Called without the lock: a listener reads the store, and a change it
  // makes is gathered for the next delivery.
  if (changes.empty()) return;
  for (const Listener& l : listeners) l(changes);
}

}  // namespace vrx::catalogue
