#pragma once
// The initial value start-up's image of the line: which stations exist,
// their model codes, and the factory defaults of the definition lists. The
// loader's start-up and `vrxctl init` fill the store with the same function,
// so a file written by the one is what the other would have shown.
#include <array>
#include <string>
#include <string_view>

#include "loader/catalogue/classification.h"
#include "loader/setup/pilc_builder.h"

namespace vrx::catalogue {
class Catalogue;
class StationStore;
}  // namespace vrx::catalogue

namespace vrx::setup {

// Station 1's model code in the initial value start-up of a communication
// classification: 13 characters, the last three blanks. The language
// setting 0 (Japanese) has the F variant, every other the G variant. Empty
// for the controller system.
std::string FixedComModelCode(catalogue::Classification classification, int language);

// Model codes by station number 1..32 (index 0 unused); empty = the station
// is not defined. What the station definition dialog's OK hands over.
using StationCodes = std::array<std::string, 33>;

// Reads "1=VRXASKK00GN,17=VRXEMPT00G": station numbers 1..32, each once,
// each with a model code. Blanks around a number or before a code are
// dropped; a code shorter than 13 characters is completed with blanks, as a
// module reports it and the station definition builds it. false and why for
// a text that is not of that form; whether each code fits its station is
// StationCodesProblem's question.
bool ParseStationCodes(std::string_view text, StationCodes& out, std::string& error);

// Why a model code cannot be the station's in the controller system: it
// does not begin with "VRX", its fourth character is no kind letter of the
// station's half (A, B, V, N, T at 1..16; E at 17..32), it is longer than 13
// characters or holds a character no option list gives (only printable
// ASCII). Empty when it fits.
std::string ModelCodeProblem(int station, std::string_view code);

// The first problem of any defined station, "station N: why"; empty when
// every code fits.
std::string StationCodesProblem(const StationCodes& codes);

// Defines the stations as the station definition dialog's OK does: a station
// with a code exists and gets its first 13 characters in model code cells
// 0..12 (a shorter code is completed with zero cells); every other station
// is not defined (its model code cells stay as they are).
void DefineStations(catalogue::StationStore& store, const StationCodes& codes);

// The communication classifications' station definition: station 1 alone,
// with its fixed model code.
void DefineComStation(catalogue::StationStore& store, catalogue::Classification classification,
                      int language);

// The initial value fill of the catalogue's classification. In the
// communication classifications station 1 is defined with its fixed model
// code (codes are not used); in the controller system the stations are
// codes when given, else those the store defines already (the station
// definition dialog set them). Then, when a station is defined: the loop
// lists are rebuilt and the factory defaults stored: the control and event
// lists in the controller system, the classification's list otherwise; and
// every analog station 1..16 also gets the defaults of its own kind's list
// (V, N or T) on all four channels, which the control positions' pass
// leaves out. false, with the store unchanged after the definition, when no
// station is defined.
bool FillInitialValues(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                       int language, const StationCodes* codes = nullptr);

}  // namespace vrx::setup
