#pragma once
// Factory defaults that the initial value fill and the comparison with the
// defaults share.

namespace vrx::catalogue {

class Catalogue;
class StationStore;

// The analog part of the fill: the defaults of list kind 3 (V), 4 (N) or 5
// (T) on every channel of each defined station 1..16 of that module kind.
// Result of the last lookup; -1 when a table cannot be opened.
int ApplyAnalogDefaultsAtControlPositions(StationStore& store, Catalogue& catalogue, int kind);

}  // namespace vrx::catalogue
