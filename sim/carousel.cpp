/*
 * Turns a set of pages into the looping packet sequence of a teletext service, and such a sequence
 * back into pages. BuildCarousel sorts the pages by number and subcode, decides how many rounds to
 * lay out, builds one stream per page sequence through AppendPage and interleaves the streams.
 * ReceivePages walks the packets once, keeping one open page per magazine until a header or the
 * end of the input files it. Page numbers are packed hexadecimal digits with the magazine on top:
 * 0x715 is magazine 7, tens 1, units 5.
 */
#include "sim/carousel.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

namespace zentar::sim {

namespace {

constexpr int kMaxRounds = 64;

bool ValidPage(int page) {
  const int magazine = page >> 8;
  return magazine >= 1 && magazine <= 8 && (page & 0xFF) != 0xFF;
}

// The masks follow the width of each header field: subcode tens keep 3 bits and thousands 2. Page
// 0x8A0 becomes magazine 8, tens 10, units 0.
PageHeader HeaderOf(int page, int subcode, int national_option, bool serial, const RowCodes& row0) {
  PageHeader h;
  h.magazine = page >> 8;
  h.page_tens = (page >> 4) & 15;
  h.page_units = page & 15;
  h.subcode_units = subcode & 15;
  h.subcode_tens = (subcode >> 4) & 7;
  h.subcode_hundreds = (subcode >> 8) & 15;
  h.subcode_thousands = (subcode >> 12) & 3;
  h.magazine_serial = serial;
  h.national_option = national_option & 7;
  std::copy(row0.begin() + 8, row0.end(), h.text.begin());
  return h;
}

// The packets of one page followed by `filling` time-filling headers of its magazine.
void AppendPage(const CarouselPage& p, bool serial, int filling, std::vector<T42Packet>& out) {
  PageHeader h = HeaderOf(p.page, p.subcode, p.national_option, serial, p.rows[0]);
  h.erase_page = true;
  out.push_back(EncodeHeader(h));
  const int magazine = p.page >> 8;
  for (size_t row = 1; row < p.rows.size() && row <= 24; ++row)
    out.push_back(EncodeRow(magazine, static_cast<int>(row), p.rows[row]));
  // ReceivePages opens no page for xFF, so this header ends the page before it and starts nothing.
  const T42Packet filler =
      EncodeHeader(HeaderOf(magazine << 8 | 0xFF, 0, p.national_option, serial, p.rows[0]));
  for (int i = 0; i < filling; ++i) out.push_back(filler);
}

// Must stay in step with AppendPage, since the filling is computed from it: one header for row 0
// plus a packet for each further row up to 24. A page of 24 rows counts 24.
size_t PacketsOf(const CarouselPage& p) {
  return std::min<size_t>(p.rows.size(), 25);
}

}  // namespace

int SubcodeFromSubpage(int subpage) {
  return (subpage / 1000 % 4) << 12 | (subpage / 100 % 10) << 8 | (subpage / 10 % 8) << 4 |
         subpage % 10;
}

// Tens are masked to 3 bits and thousands to 2, so a digit above 9 can come from the hundreds or
// units. 0x0012 gives 12, 0x000A gives -1.
int SubpageFromSubcode(int subcode) {
  const int d[4] = {(subcode >> 12) & 3, (subcode >> 8) & 15, (subcode >> 4) & 7, subcode & 15};
  for (int v : d)
    if (v > 9) return -1;
  return d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
}

int ParsePageNumber(const std::string& text) {
  if (text.size() != 3 || text[0] < '1' || text[0] > '8') return -1;
  int page = text[0] - '0';
  for (int i = 1; i < 3; ++i) {
    const char c = text[i];
    const int v = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (v < 0) return -1;
    page = page << 4 | v;
  }
  // The digit loop lets "1FF" through as 0x1FF; it is refused here.
  return ValidPage(page) ? page : -1;
}

// Magazine 8 is 0 in three bits, so both 0x8A0 and 0x0A0 give "8A0".
std::string PageNumberText(int page) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const int magazine = (page >> 8) & 7;
  return {static_cast<char>('0' + (magazine == 0 ? 8 : magazine)), kHex[(page >> 4) & 15],
          kHex[page & 15]};
}

std::vector<T42Packet> BuildCarousel(const std::vector<CarouselPage>& pages,
                                     const CarouselOptions& options) {
  // page number -> subcode -> page, both in ascending order
  std::map<int, std::map<int, const CarouselPage*>> service;
  // The mask keeps the subcode bits a header can carry, so pages differing in other bits share one
  // entry. Pages without rows are dropped because AppendPage reads row 0.
  for (const CarouselPage& p : pages)
    if (ValidPage(p.page) && !p.rows.empty()) service[p.page][p.subcode & 0x3F7F] = &p;
  // Past this point there is at least one sequence, which the division for share needs.
  if (service.empty()) return {};

  long rounds = 1;
  size_t longest = 1;
  for (const auto& [number, subpages] : service) {
    rounds = std::lcm(rounds, static_cast<long>(subpages.size()));
    longest = std::max(longest, subpages.size());
    if (rounds > kMaxRounds) break;
  }
  if (rounds > kMaxRounds) rounds = static_cast<long>(longest);

  // The page sequences that go out one after the other: one per magazine, or one in all.
  std::map<int, std::vector<int>> sequences;
  for (const auto& [number, subpages] : service)
    sequences[options.serial ? 0 : number >> 8].push_back(number);
  // Rounded up, so that the sequences together reach cycle_packets: 8000 over 3 sequences gives
  // 2667 each.
  const int share = static_cast<int>((std::max(options.cycle_packets, 0) + sequences.size() - 1) /
                                     sequences.size());

  std::vector<T42Packet> out;
  for (long round = 0; round < rounds; ++round) {
    std::vector<std::vector<T42Packet>> streams;
    for (const auto& [key, numbers] : sequences) {
      std::vector<const CarouselPage*> now;
      int needed = 0;
      for (int number : numbers) {
        const auto& subpages = service[number];
        auto it = subpages.begin();
        std::advance(it, round % static_cast<long>(subpages.size()));
        now.push_back(it->second);
        // The extra 1 is the header that ends each page even without filling.
        needed += static_cast<int>(PacketsOf(*it->second)) + 1;
      }
      // The filling is spread evenly: page i is followed by its share of the extra headers.
      const int extra = std::max(0, share - needed);
      const int n = static_cast<int>(now.size());
      std::vector<T42Packet> stream;
      // Differences of running totals lose nothing to rounding: 10 extra headers over 3 pages
      // split into 3, 3 and 4, plus the closing one each.
      for (int i = 0; i < n; ++i)
        AppendPage(*now[i], options.serial, 1 + (i + 1) * extra / n - i * extra / n, stream);
      streams.push_back(std::move(stream));
    }
    // Interleaved packet by packet (one stream in serial transmission).
    for (size_t k = 0;; ++k) {
      // Streams may differ in length; a finished one is skipped while the longer ones go on.
      // Lengths 3 and 1 give A0 B0 A1 A2.
      bool any = false;
      for (const auto& s : streams)
        if (k < s.size()) out.push_back(s[k]), any = true;
      if (!any) break;
    }
  }
  return out;
}

std::vector<CarouselPage> ReceivePages(const std::vector<T42Packet>& packets) {
  std::map<std::pair<int, int>, CarouselPage> received;
  std::optional<CarouselPage> open[9];  // by magazine 1..8
  // Files the open page under its number and subcode, replacing an earlier reception; does nothing
  // when the magazine has no open page.
  auto close = [&](int magazine) {
    if (open[magazine])
      received[{open[magazine]->page, open[magazine]->subcode}] = std::move(*open[magazine]);
    open[magazine].reset();
  };
  for (const T42Packet& packet : packets) {
    const auto address = DecodeAddress(packet);
    if (!address || address->row > 24) continue;
    const int magazine = address->magazine;
    if (address->row == 0) {
      const auto h = DecodeHeader(packet);
      if (!h) continue;
      if (h->magazine_serial) {
        for (int m = 1; m <= 8; ++m) close(m);
      } else {
        close(magazine);
      }
      const int page = magazine << 8 | h->page_tens << 4 | h->page_units;
      // Checked after closing, so a time-filling header still ends the page before it.
      if (!ValidPage(page)) continue;
      CarouselPage p;
      p.page = page;
      p.subcode = h->subcode_thousands << 12 | h->subcode_hundreds << 8 | h->subcode_tens << 4 |
                  h->subcode_units;
      p.national_option = h->national_option;
      std::copy(h->text.begin(), h->text.end(), p.rows[0].begin() + 8);
      open[magazine] = std::move(p);
      continue;
    }
    CarouselPage* p = open[magazine] ? &*open[magazine] : nullptr;
    if (!p) continue;
    // Row 24 is added when its packet arrives, so the row count tells whether it was received. The
    // resize must come before the reference below, as it can move the rows.
    if (address->row == 24) p->rows.resize(25, CarouselPage::BlankRow());
    RowCodes& row = p->rows[address->row];
    // The first two bytes of a packet are its address; the 40 characters follow.
    for (int i = 0; i < kColumns; ++i)
      row[i] = HasOddParity(packet[2 + i]) ? (packet[2 + i] & 0x7F) : ' ';
  }
  for (int m = 1; m <= 8; ++m) close(m);
  std::vector<CarouselPage> pages;
  for (auto& [key, p] : received) pages.push_back(std::move(p));
  return pages;
}

}  // namespace zentar::sim
