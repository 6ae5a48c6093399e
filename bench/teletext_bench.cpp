// Reading teletext pages through the decoder driver and the simulated card: request, arrival,
// ReadPage, StripParity, ConvertPageText, in virtual time. Prints the wall time per page.
// Usage: teletext-bench [PAGES [BUS_DELAY_LOOPS]]   (default 1000 0)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/card.h"
#include "sim/packet_loop.h"
#include "teletext/decoder_driver.h"

namespace {

using namespace zentar;

// Twenty pages 100..119 of 23 rows in magazine 1, then 200..219 in magazine 2, in parallel.
std::vector<sim::T42Packet> Carousel() {
  std::vector<sim::T42Packet> packets;
  // One turn is 20 pages x 2 magazines x 24 packets = 960 packets, 1.2 s of virtual time at 800
  // packets a second.
  for (int p = 0; p < 20; ++p) {
    for (int magazine = 1; magazine <= 2; ++magazine) {
      sim::PageHeader h;
      h.magazine = magazine;
      h.page_tens = p / 10;
      h.page_units = p % 10;
      h.national_option = 4;
      const std::string text = "ZENTAR TEXT  Mo 14.12.  12:00:00";
      std::copy(text.begin(), text.end(), h.text.begin());
      packets.push_back(sim::EncodeHeader(h));
      for (int row = 1; row <= 23; ++row) {
        std::array<uint8_t, 40> codes;
        // Spaces fill what the line leaves free of the 40 columns; the longest line has 32
        // characters. The brackets, braces and tilde are codes whose character depends on the
        // national option.
        codes.fill(' ');
        const std::string line = "Wertpapier " + std::to_string(row) + "  123,45  +1,2 [{}~";
        std::copy(line.begin(), line.end(), codes.begin());
        packets.push_back(sim::EncodeRow(magazine, row, codes));
      }
    }
  }
  return packets;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int delay = argc > 2 ? std::atoi(argv[2]) : 0;
  FakeClock clock;
  // The card keeps a pointer to the loop, so the loop has to be declared before it and outlive it.
  sim::PacketLoop loop(Carousel());
  sim::SimulatedCard card(0x300, PortWiring::kPortRead, clock, &loop);
  DecoderDriver driver(card, clock);
  driver.StartRun(0x300, false, false, 0, 3);
  driver.SetBusDelayLoops(delay);
  if (!driver.InitDecoder()) {
    std::fprintf(stderr, "no decoder\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const int64_t virtual_start = clock.Centiseconds();
  int read = 0, spaces = 0;
  TeletextPage page;
  for (int i = 0; i < pages; ++i) {
    // i = 0, 1, 2 ask for 100, 201, 102. Since 20 is even, magazine 1 gets the even pages and
    // magazine 2 the odd ones: twenty different pages, then again from 100.
    const std::string number = std::to_string((i % 2 + 1) * 100 + i % 20);
    uint8_t selector = 0;
    if (!driver.RequestPage(number, selector)) return 2;
    int waited = 0;
    // Gives up after 60 s of virtual time; the page is then read and counted as it stands.
    while (!driver.PageArrived(selector) && waited < 60000) {
      // Sleeping moves the virtual clock on. The card takes the packets due, 16 for 20 ms, at the
      // next port access.
      clock.SleepMs(20);
      waited += 20;
    }
    driver.ReadPage(selector, page);
    StripParity(page);
    ConvertPageText(page);
    ++read;
    // Cell 40 is the first one below the header row, where the carousel sends a W. A space there
    // points to a page without its rows.
    if (page[40] == ' ') ++spaces;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d pages (%d blank), bus delay %d loops: %.3f s, %.1f us a page; %.0f s virtual\n",
              read, spaces, delay, seconds, seconds * 1e6 / read,
              (clock.Centiseconds() - virtual_start) / 100.0);
  return 0;
}
