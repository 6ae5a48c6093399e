// Depot files (".DPT"): the text "Alles sichern" writes and its reader.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "calendar/texts.h"
#include "db/identifiers.h"
#include "platform/cp437.h"
#include "platform/safe_file.h"
#include "portfolio/depots.h"
#include "portfolio/trades.h"
#include "portfolio/valuation.h"

namespace zentar {

namespace {

// Writes a depot as text and reads such a text back into a depot. DepotFileText puts out four
// heading lines, then each holding with its trades, then the accounts; DepotListText makes a
// shorter listing with sums, from the same holding lines. LoadDepotText splits the text into lines
// and hands them to a DepotReader, whose position and first error are shared by ReadHolding,
// ReadTrade and ReadAccounts. It works on a copy of the depot, adds the holdings, trades and
// accounts it finds, and gives the copy back only if no error came up. Its result is the error
// message, empty on success.
template <typename... T>
std::string Cat(const T&... parts) {
  std::string s;
  (s.append(std::string_view(parts)), ...);
  return s;
}

// fmt has to take two ints, width and decimals, and then a double. A result longer than the buffer
// is cut to 63 characters.
std::string Format(const char* fmt, double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, width, decimals, v);
  return buf;
}

std::string Fixed(double v, int width, int decimals) {
  return Format("%*.*f", v, width, decimals);
}

// Null for number 0, which marks a holding without a security, and for a number the table does not
// have. The record stays in the catalogue; the caller does not own it.
const SecurityRecord* SecurityOf(const Database& db, uint16_t number) {
  int i = number ? TableIndexOfNumber(db, number) : 0;
  return i ? &db.catalogue.Record(i) : nullptr;
}

// The line of a holding in both texts: quantity, unit, name, latest price with its date and
// the value; with_labels adds "Kurs:" and "  Wert:".
std::string HoldingLine(const Holding& h, const SecurityContext& c, bool with_labels) {
  // Quantity, blank and unit fill 13 columns and the name 21, so what follows begins at the same
  // place in every line whose quantity fits into 8 digits.
  std::string line = Fixed(h.quantity, 8, 0) + " " + (!c.index ? "??  " : c.bond ? "DM  " : "St. ");
  // At most 20 characters in a field of 21, which leaves a blank before the price. ReadHolding
  // finds the name again by its position behind the unit.
  std::string name = c.index ? c.name.substr(0, 20) : "<unbekannt>";
  name.resize(21, ' ');
  line += name;
  if (with_labels) line += "Kurs:";
  // -1 means there is no latest price. The line then says so in place of price and date and leaves
  // the value blank.
  if (c.latest != -1) {
    double value = h.quantity * c.Dm(c.latest);
    line += Fixed(c.latest * c.factor, 10, 3) + " (" + DateText(c.latest_date) + ")" +
            (with_labels ? "  Wert:" : "") + Fixed(value, 12, 2);
  } else {
    std::string none("nicht verfügbar"_cp);
    line += std::string(21 - none.size(), ' ') + none + std::string(12, ' ');
  }
  return line;
}

// label, then the value right-aligned to end in column 67.
std::string SumLine(std::string_view label, double value) {
  std::string v = Fixed(value, 0, 2);
  std::string line(label);
  // "Summe Depot:" has 12 characters and "1234.50" has 7, so the label is filled to 60 and the
  // line ends at 67. When both together are longer, nothing is cut and the line runs past the
  // column.
  if (line.size() + v.size() < 67) line.resize(67 - v.size(), ' ');
  return line + v;
}

// Blank-separated words of a line with the column each begins at (0-based).
struct Word {
  // The column is kept because a security's name may contain blanks and has to be cut from the
  // line itself.
  std::string text;
  std::size_t at = 0;
};
std::vector<Word> Words(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back({std::string(line.substr(start, i - start)), start});
  }
  return words;
}

// Takes an optional sign, digits and at most one dot, so "5." and ".5" pass. Exponents, "inf",
// "nan" and hexadecimal forms, which strtod would accept, are refused beforehand. v is left alone
// on failure.
bool Number(const std::string& word, double& v) {
  if (word.empty() || word.size() > 40) return false;
  std::size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < word.size(); ++i) {
    if (word[i] >= '0' && word[i] <= '9')
      digits = true;
    else if (word[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  if (!digits) return false;
  v = std::strtod(word.c_str(), nullptr);
  return true;
}

// A number without a dot between -limit and limit, both included. The range is tested on the
// double, so the conversion to an integer cannot overflow.
bool Whole(const std::string& word, long long limit, long long& v) {
  double d = 0;
  if (!Number(word, d) || word.find('.') != std::string::npos || d < -limit || d > limit)
    return false;
  v = static_cast<long long>(d);
  return true;
}

// The reader of a depot file: lines, the words of the current line, the first error.
struct DepotReader {
  Database& db;
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string error;

  bool Fail(std::string text) {
    // Only the first error is kept, as the later ones may just follow from it. The false result
    // lets callers write return in.Fail(...).
    if (error.empty()) error = std::move(text);
    return false;
  }
  // The next line that is not empty; false at the end.
  bool NextLine(std::string& line) {
    while (next < lines.size()) {
      line = lines[next++];
      // Blank and tab are also what Words splits at, so a line returned here yields at least one
      // word and callers may use words[0].
      if (line.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  }
};

bool ReadAccounts(DepotReader& in, Depot& d, const std::vector<Word>& words) {
  std::string count_word = words.size() > 1 ? words[1].text : "";
  long long count = 0;
  // Whole lets negative numbers through, so they are refused separately. A missing count arrives
  // as an empty word and fails as well.
  if (!Whole(count_word, kMaxAccounts, count) || count < 0)
    return in.Fail(Cat("Ungültige Kontenzahl "_cp, count_word));
  for (long long k = 0; k < count; ++k) {
    std::string line;
    if (!in.NextLine(line)) return in.Fail(Cat("Ungültige Kontenzahl "_cp, count_word));
    // The name is a fixed-width column, as DepotFileText writes it, and may contain blanks; the
    // balance is the first word behind it.
    std::string name = line.substr(0, kMaxAccountName);
    TrimText(name);
    std::string rest = line.size() > kMaxAccountName ? line.substr(kMaxAccountName) : "";
    std::vector<Word> w = Words(rest);
    double balance = 0;
    std::string word = w.empty() ? "" : w[0].text;
    if (!Number(word, balance)) return in.Fail(Cat("Ungültiger Kontostand "_cp, word));
    auto same = std::find_if(d.accounts.begin(), d.accounts.end(),
                             [&](const Account& a) { return a.name == name; });
    if (same != d.accounts.end()) continue;  // a known account keeps its balance
    // Tested only for accounts that are really added: a full depot can still read a file whose
    // accounts it already has.
    if (d.accounts.size() >= static_cast<std::size_t>(kMaxAccounts))
      return in.Fail(Cat("Ungültige Kontenzahl "_cp, count_word));
    d.accounts.push_back({name, balance});
  }
  return true;
}

// Walks through the words with k: kind, rate in brackets for foreign securities, date, quantity,
// price, fee and, for some kinds, a second date. The entry goes into the holding only after all of
// them were read.
bool ReadTrade(DepotReader& in, const std::string& line, bool foreign, bool bond, Holding& h) {
  std::vector<Word> w = Words(line);
  std::size_t k = 0;
  // Past the end this gives an empty word, so a line that is too short fails at the check of the
  // first field it lacks.
  auto word = [&]() -> std::string { return k < w.size() ? w[k].text : std::string(); };
  TradeEntry t;
  for (int kind = 1; kind <= 6; ++kind)
    if (word() == TradeKindName(kind)) t.kind = static_cast<uint8_t>(kind);
  if (t.kind == kTradeNone) return in.Fail(Cat("Ungültige Bezeichnung: "_cp, word()));
  ++k;
  // "(V)" behind a purchase makes it an assigned lot. This is settled before the rate, which
  // begins with a bracket too.
  if (t.kind == kPurchase && word() == "(V)") {
    t.kind = kAssignedLot;
    ++k;
  }
  if (foreign && !word().empty() && word()[0] == '(') {
    std::string joined = word();
    ++k;
    if (joined == "(") joined += word(), ++k;
    // files written with a blank before the closing ")" ("( 1.600 )", "(12.500 )")
    if (joined.back() != ')' && word() == ")") joined += word(), ++k;
    // "(1.600)" gives "1.600". A rate that cannot be read counts as 1 and does not refuse the
    // file.
    std::string inner = joined.size() >= 2 ? joined.substr(1, joined.size() - 2) : "";
    double rate = 1;
    if (!Number(inner, rate)) rate = 1;
    t.foreign = 1;
    t.rate = static_cast<float>(rate);
  }
  t.date = PackedDateFromText(word());
  if (t.date == 0) return in.Fail(Cat("Ungültiges Datum: "_cp, word()));
  ++k;
  long long quantity = 0;
  if (!Whole(word(), 1000000000, quantity)) return in.Fail(Cat("Ungültige Stückzahl: "_cp, word()));
  t.quantity = static_cast<int32_t>(quantity);
  ++k;
  double price = 0;
  if (!Number(word(), price)) return in.Fail(Cat("Ungültiger Kurs: "_cp, word()));
  // Bond prices stand in the file per hundred: 98.50 is stored as 0.985.
  t.price = static_cast<float>(bond ? price / 100 : price);
  ++k;
  double fee = 0;
  if (!Number(word(), fee)) return in.Fail(Cat("Ungültige Gebühr: "_cp, word()));
  t.fee = static_cast<float>(fee);
  ++k;
  // The other kinds may end in a second date, two words further on. A line that stops before it is
  // accepted, but a word there that is no date refuses the file.
  if (t.kind != kPurchase && t.kind != kSale) {
    k += 2;
    if (k < w.size()) {
      t.second_date = PackedDateFromText(word());
      if (t.second_date == 0) return in.Fail(Cat("Ungültiges Datum: "_cp, word()));
    }
  }
  // after every entry of the same or an earlier date
  auto at = std::find_if(h.trades.begin(), h.trades.end(),
                         [&](const TradeEntry& e) { return e.date > t.date; });
  h.trades.insert(at, t);
  return true;
}

// A depot read from a file only grows: once it needs more than a database block holds (with
// more bytes still to come), the file is refused, and the rest need not be read.
bool TooLarge(const Depot& d, std::size_t more) {
  // Capped at 1048576 so that the conversion to int32_t and the rounding start from a number that
  // fits.
  std::size_t content = std::min<std::size_t>(DepotContentSize(d) + more, 1u << 20);
  return RoundedBlockLength(static_cast<int32_t>(content)) > kMaxBlockLength;
}

std::string TooLargeMessage(const Depot& d) {
  return Cat("Depot ", d.number, " ist zu groß für die Datenbank"_cp);
}

// Reads the holding line, the line with the number of trades, the heading and then that many
// trades. A holding of the same security is added to: quantities are summed and the trades merged
// by date.
bool ReadHolding(DepotReader& in, Depot& d, const std::string& line,
                 const std::vector<Word>& words) {
  long long quantity = 0;
  if (!Whole(words[0].text, 1000000000, quantity))
    return in.Fail(Cat("Ungültige Stückzahl "_cp, words[0].text));
  std::string unit = words.size() > 1 ? words[1].text : "";
  uint16_t number = 0;
  const SecurityRecord* r = nullptr;
  std::string name = "unbenannter Aktie";
  if (unit != "??") {
    std::size_t after = words.size() > 1 ? words[1].at + unit.size() : line.size();
    // With "St." the 21 characters are the blank behind the unit and the 20 of the name, so
    // "Kurs:" stays outside.
    name = after < line.size() ? line.substr(after, 21) : "";
    TrimText(name);
    UpperText(name);
    IdentifierLookup found = FindIdentifier(in.db, name);
    if (!found.found || found.owner < 1) return in.Fail("Unbekannter Wert: " + name);
    r = &in.db.Record(found.owner);
    number = r->number;
  }
  auto same = std::find_if(d.holdings.begin(), d.holdings.end(),
                           [&](const Holding& h) { return h.security == number; });
  if (same == d.holdings.end()) {
    // in the order of the securities' names; holdings without a security at the end
    same = std::find_if(d.holdings.begin(), d.holdings.end(), [&](const Holding& h) {
      const SecurityRecord* other = SecurityOf(in.db, h.security);
      // The insertion point is the first holding with a later name or without a security. When r
      // is null nothing matches and the new one goes to the end.
      return r && (!other || other->name > r->name);
    });
    Holding h;
    h.security = number;
    same = d.holdings.insert(same, h);
  }
  Holding& h = *same;
  // Added in 64 bits, as two quantities that each fit can exceed int32_t together.
  long long sum = static_cast<long long>(h.quantity) + quantity;
  if (sum > 2147483647LL || sum < -2147483647LL)
    return in.Fail(Cat("Ungültige Stückzahl "_cp, words[0].text));
  h.quantity = static_cast<int32_t>(sum);
  std::string count_line;
  long long count = -1;
  if (in.NextLine(count_line)) {
    std::vector<Word> w = Words(count_line);
    if (w.empty() || !Whole(w[0].text, 65535, count)) count = -1;
  }
  std::string bad = Cat("Ungültige Anzahl Handelseinträge bei "_cp, name);
  // The trades already held count as well: 65000 present and 600 in the file make 65600, which is
  // refused.
  if (count < 0 || h.trades.size() + static_cast<std::size_t>(count) > 65535) return in.Fail(bad);
  // Checked with the announced number of trades before any of them is read.
  if (TooLarge(d, kTradeSize * static_cast<std::size_t>(count))) return in.Fail(TooLargeMessage(d));
  // Steps over exactly one line, whatever it holds. The test keeps next inside the lines when the
  // text ends here.
  if (in.next < in.lines.size()) ++in.next;  // the heading
  bool foreign = r && CurrencyOf(*r) != 0;
  bool bond = r && r->type == kTypeBond;
  for (long long k = 0; k < count; ++k) {
    std::string trade;
    if (!in.NextLine(trade)) return in.Fail(bad);
    if (!ReadTrade(in, trade, foreign, bond, h)) return false;
  }
  return true;
}

}  // namespace

std::string DepotFileText(Database& db, const Depot& d, const ValuationSettings& settings,
                          bool all_holdings, bool yields) {
  std::vector<std::string> out;
  out.push_back("Depot   :" + d.number);
  out.push_back("Inhaber :" + d.holder);
  out.push_back("Bank    :" + d.bank);
  std::string fees("Gebühren:"_cp);
  // Fields() hands out pointers to non-const floats, which the const depot cannot give, so a copy
  // is taken.
  FeeSchedule schedule = d.fees;
  for (float* f : schedule.Fields()) fees += " " + Fixed(*f, 0, 2);
  out.push_back(fees);
  out.emplace_back();
  for (const Holding& held : d.holdings) {
    if (held.quantity <= 0 && !all_holdings) continue;
    SecurityContext c = MakeSecurityContext(db, held.security);
    // Realise works on a copy, so writing the text leaves the depot's own holdings as they are.
    Holding h = held;
    Realise(h, settings.order, c.unit);
    out.push_back(HoldingLine(h, c, true));
    out.emplace_back();
    out.push_back(Cat(std::to_string(h.trades.size()), " Handelseinträge:"_cp));
    out.push_back(TradeListHeading(c, settings, yields));
    for (std::size_t k = 0; k < h.trades.size(); ++k) {
      std::string line = TradeListLine(d.fees, h, k, c, settings, yields);
      // Removes trailing blanks. For a line of blanks only, npos + 1 is 0 and the whole line goes.
      line.erase(line.find_last_not_of(' ') + 1);
      out.push_back(line);
    }
    out.emplace_back();
    out.emplace_back();
  }
  if (!d.accounts.empty()) {
    out.emplace_back();
    out.push_back("Konten: " + std::to_string(d.accounts.size()));
    for (const Account& a : d.accounts) {
      std::string name = a.name.substr(0, kMaxAccountName);
      name.resize(kMaxAccountName, ' ');
      out.push_back(name + Fixed(a.balance, 13, 2));
    }
  }
  std::string text;
  for (const std::string& l : out) text += l + "\r\n";
  return text;
}

std::string DepotListText(Database& db, const Depot& d, const ValuationSettings& settings,
                          bool yields) {
  std::vector<std::string> out;
  out.push_back("Depot " + d.number);
  out.emplace_back();
  char head[160];
  // The widths 11 + 13 + 18 + 10 + 15 make 67, the column in which SumLine and the double rules
  // (56 + 11) end as well.
  std::snprintf(head, sizeof head, "%11s%13s%18s%10s%15s", "Bestand", "Bezeichnung", "Kurs ",
                "(Datum)", "Gesamtwert");
  std::string heading = head;
  if (yields) heading += Cat(Fixed(0, 8, 2), " %", Fixed(settings.soll, 8, 2), " %    Rendite");
  out.push_back(heading);
  double total = 0, accounts = 0;
  for (const Holding& held : d.holdings) {
    SecurityContext c = MakeSecurityContext(db, held.security);
    Holding h = held;
    Realise(h, settings.order, c.unit);
    std::string line = HoldingLine(h, c, false);
    // Holdings without a latest price appear in the list but add nothing to the sum.
    if (c.latest != -1) total += h.quantity * c.Dm(c.latest);
    if (yields) line += ListingYields(d.fees, h, c, settings);
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(line);
  }
  out.push_back(std::string(56, ' ') + "===========");
  out.push_back(SumLine("Summe Depot:", total));
  if (!d.accounts.empty()) {
    out.emplace_back();
    out.push_back("Konten: ");
    for (const Account& a : d.accounts) {
      out.push_back(SumLine(a.name, a.balance));
      accounts += a.balance;
    }
    out.push_back(std::string(56, ' ') + "===========");
    out.push_back(SumLine("Summe Konten:", accounts));
    out.emplace_back();
    out.push_back(SumLine("Gesamtvermögen:"_cp, total + accounts));
  }
  std::string text;
  for (const std::string& l : out) text += l + "\r\n";
  return text;
}

bool SaveDepotFile(Database& db, const Depot& d, const ValuationSettings& settings,
                   const std::string& path, bool all_holdings) {
  return ReplaceFile(path, DepotFileText(db, d, settings, all_holdings, false)) == 0;
}

std::string LoadDepotText(Database& db, Depot& depot, std::string_view text) {
  DepotReader in{db, {}, 0, {}};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Lines may end in CR LF, as DepotFileText writes them, or in LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    in.lines.push_back(std::move(line));
    start = end + 1;
  }
  const char* heads[] = {"Depot   :", "Inhaber :", "Bank    :", "Gebühren:"};
  for (std::size_t k = 0; k < 4; ++k) {
    // The heading with the umlaut is compared in the program's own character set, where it has
    // nine bytes like the others. The cuts at position 9 below depend on that.
    std::string head = k == 3 ? std::string("Gebühren:"_cp) : heads[k];
    if (in.lines.size() <= k || in.lines[k].rfind(head, 0) != 0)
      return std::string("Ungültige Datei"_cp);
  }
  Depot d = depot;  // the depot changes only when the whole file was read
  auto after_head = [&](std::size_t k, std::size_t limit) {
    std::string s = in.lines[k].substr(9);
    TrimText(s);
    return s.substr(0, limit);
  };
  d.holder = after_head(1, kMaxHolder);
  d.bank = after_head(2, kMaxBank);
  std::vector<Word> fee_words = Words(std::string_view(in.lines[3]).substr(9));
  std::array<float*, 6> fees = d.fees.Fields();
  for (std::size_t k = 0; k < fees.size(); ++k) {
    std::string word = k < fee_words.size() ? fee_words[k].text : "";
    double v = 0;
    // Every fee has to be there: a missing one is an empty word and refuses the file.
    if (!Number(word, v)) return Cat("Ungültige Gebührendefinition "_cp, word);
    // Only a fee above zero replaces the depot's; with 0.00 in the file the present one stays.
    if (v > 0) *fees[k] = static_cast<float>(v);
  }
  in.next = 4;
  std::string line;
  // The results of the two readers are not looked at, because a failure sets in.error and that
  // ends the loop.
  while (in.error.empty() && in.NextLine(line)) {
    std::vector<Word> words = Words(line);
    if (words[0].text == "Konten:")
      ReadAccounts(in, d, words);
    else
      ReadHolding(in, d, line, words);
  }
  if (!in.error.empty()) return in.error;
  if (TooLarge(d, 0)) return TooLargeMessage(d);
  depot = std::move(d);
  return "";
}

}  // namespace zentar
