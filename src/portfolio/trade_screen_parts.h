// What the trade screens share: number texts, keys, the valuation switches, questions, the
// name and chart of a holding's security, and the holdings screen's legend and switch keys
// that the trade list offers too. For the screens of portfolio/ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "config/config.h"
#include "db/database.h"
#include "portfolio/valuation.h"
#include "ui/keys.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

namespace trade_screens {

constexpr uint8_t kAltF3 = key::kAltF1 + 2;
constexpr double kMaxFee = 10000000;

// v with decimals, right-aligned in width; s cut or filled to n.
std::string Fixed(double v, int width, int decimals);
std::string Padded(std::string s, std::size_t n);
// The key press of a character and of an extended key.
KeyPress Ch(uint8_t c);
KeyPress Ext(uint8_t e);
// The valuation switches: on, toggled, and "*" when on.
bool Switch(NumberKey k);
void Toggle(NumberKey k);
std::string Star(NumberKey k);
// Asks for a number up to maximum; false on Esc.
bool AskNumber(Ui& ui, std::string_view label, double maximum, int decimals, double& value);
// Shows text in a message box until a key; returns the key.
KeyPress ShowAndWait(Ui& ui, std::string_view text);
// The valuation settings as the configuration holds them.
ValuationSettings Settings();
// The name a holding is shown with, and the date a new entry proposes.
std::string HoldingName(const SecurityContext& c);
PackedDate ProposedDate();
// The chart of the holding's security.
void ShowChart(Database& db, Ui& ui, const SecurityContext& c);

// The list of a trade screen, drawn without a frame inside the screen's own, under its menu
// number; F1 opens the legend, whose choice is returned. Nothing when the legend was left with
// Esc (the screen then starts its round again).
std::optional<KeyPress> FramelessList(Ui& ui, int menu, const std::vector<std::string>& lines,
                                      int& cursor, const ListMenuArgs& m,
                                      const std::vector<KeyLegend>& legend);

// The legend of the holdings screen, and the switch keys it shares with the trade list
// (true when k was one of them).
std::vector<KeyLegend> HoldingsLegend();
bool SwitchKey(Ui& ui, KeyPress k);

}  // namespace trade_screens
}  // namespace zentar
