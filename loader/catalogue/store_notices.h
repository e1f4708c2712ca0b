#pragma once
// The station store's change notices. Whoever changes the store says what it
// changed (one station's register range, or the stations themselves: which
// exist, their model codes, the loop lists); the sheet's caches, the tree and
// the windows refresh from the notice. Nobody asks for a refresh by hand.
//
// Changes made in a row are gathered (a range per station) and delivered
// together. By default a notice is delivered at once on the thread that made
// the change; the program sets a delivery that carries it to its GUI thread,
// so that a transfer's worker never touches a window and a thousand runs of
// an upload make one refresh, not a thousand.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vrx::catalogue {

struct StoreChange {
  // 1..32: registers firstRegister..lastRegister of that station changed
  // (values, write marks or unsupported marks). 0: the stations changed
  // (which exist, model codes, loop lists) or everything did.
  int station = 0;
  int firstRegister = 0;
  int lastRegister = 0;
  bool Stations() const { return station == 0; }
  bool operator==(const StoreChange&) const = default;
};

class StoreNotices {
 public:
  // Called with the changes gathered since the last delivery: the stations
  // first (when they changed), then a range per station.
  using Listener = std::function<void(const std::vector<StoreChange>&)>;
  // Runs a call later on the thread the listeners live on.
  using Post = std::function<void(std::function<void()>)>;

  StoreNotices();
  StoreNotices(const StoreNotices&) = delete;
  StoreNotices& operator=(const StoreNotices&) = delete;

  // A listener until Unsubscribe (id); listeners are called in the order
  // they subscribed.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);
  // How notices reach the listeners; empty: at once, on the changing thread.
  void SetDelivery(Post post);

  // Called by the store's mutators (and by code that writes a record's image
  // directly, such as a transfer's block read or a file load).
  void Changed(int station, int firstRegister, int lastRegister);
  void StationsChanged();

  // Hands what was gathered to the listeners now (the posted call does
  // this; tests call it to deliver without an event loop).
  void Deliver() { Deliver(state_); }

 private:
  struct State;
  static void Deliver(const std::shared_ptr<State>& state);
  void Schedule(std::unique_lock<std::mutex>& lock);
  std::shared_ptr<State> state_;
};

}  // namespace vrx::catalogue
