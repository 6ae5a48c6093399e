// A teletext service as a broadcaster sends it: a carousel of pages, each page a header packet
// and its rows, subpages of a page taking turns from one round of the carousel to the next.
// And the other direction: the pages a receiver puts together from such packets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/page_text.h"
#include "sim/t42.h"

namespace zentar::sim {

// One page (or subpage) of the carousel.
struct CarouselPage {
  int page = 0x100;  // magazine 1..8, tens and units as hexadecimal digits: 0x715, 0x8A0
  int subcode = 0;   // the four subcode digits as sent: 0x0003 for subpage 3 (at most 0x3F7F)
  int national_option = 4;
  // Rows 0..23 and, when present, row 24. Row 0 goes on air as the header text (columns
  // 8..39; columns 0..7 are the header's address and control bytes).
  std::vector<RowCodes> rows = std::vector<RowCodes>(kPageRows, BlankRow());

  static RowCodes BlankRow() {
    RowCodes r;
    r.fill(' ');
    return r;
  }
};

// Subpage n (0..3979 with decimal digits) as subcode digits: 12 -> 0x0012. And back.
int SubcodeFromSubpage(int subpage);
int SubpageFromSubcode(int subcode);  // -1 when a digit is not decimal

// "715" or "8A0" (magazine 1..8, two hexadecimal digits) as a page number; -1 when it is none.
// Page xFF is no page: broadcasters send it as a time-filling header.
int ParsePageNumber(const std::string& text);
std::string PageNumberText(int page);

struct CarouselOptions {
  // Serial magazine transmission (C11 set): all magazines one after the other, every header
  // ends the page before it. Otherwise parallel: each magazine is its own sequence of pages,
  // the magazines are interleaved packet by packet, and a header ends only the page of its
  // own magazine.
  bool serial = false;
  // Packets a round of the carousel lasts at least; the rest is filled with time-filling
  // headers spread between the pages. 0: no filling beyond the header that ends each page.
  int cycle_packets = 10 * 800;
};

// The packets of the carousel from its first round to the round after which it repeats exactly:
// as many rounds as the least common multiple of the pages' subpage counts (at most 64; beyond
// that the longest rotation's count, and the other rotations restart where the loop starts
// again). In each round every page goes out once with its next subpage: a header (C4 erase page
// set, subcode, national option, header text), rows 1..23 and row 24 when present, then a
// time-filling header (page xFF of the same magazine, same header text), which ends the page at
// once. Pages with an invalid number are left out; of two pages with the same number and
// subcode the later one is sent.
std::vector<T42Packet> BuildCarousel(const std::vector<CarouselPage>& pages,
                                     const CarouselOptions& options = {});

// The pages in a sequence of packets, as a receiver assembles them: a header starts the page it
// names (page xFF starts none); a header ends the page being received in its magazine, or, with
// C11 set, the page being received in any magazine. Rows go to the page being received in their
// magazine; characters with a parity error become spaces; packets whose address does not decode
// and headers whose control bytes do not decode are lost. A page still open at the end counts
// too. Each page and subcode appears once, as last received, in the order of page number and
// subcode.
std::vector<CarouselPage> ReceivePages(const std::vector<T42Packet>& packets);

}  // namespace zentar::sim
