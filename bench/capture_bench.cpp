// A capture of 20 pages (five of them with three subpages) from a carousel of realistic length,
// in virtual time, next to the carousel-bound minimum: the moment by which every wanted page and
// subpage has gone on air once after the start, which no number of circuits could beat.
// Usage: capture-bench [CYCLE_SECONDS]   (default 20)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sim/card.h"
#include "sim/carousel.h"
#include "sim/packet_loop.h"
#include "teletext/acquisition.h"
#include "teletext/control_file.h"

namespace {

using namespace zentar;

// When each page and subcode has first gone on air whole (its next header in its magazine).
std::map<std::pair<int, int>, double> FirstComplete(const std::vector<sim::T42Packet>& packets) {
  std::map<std::pair<int, int>, double> done;
  std::map<int, std::pair<int, int>> open;  // magazine -> page, subcode being sent
  for (std::size_t i = 0; i < packets.size(); ++i) {
    auto h = sim::DecodeHeader(packets[i]);
    if (!h) continue;
    double t = static_cast<double>(i) / sim::kPacketsPerSecond;
    auto it = open.find(h->magazine);
    if (it != open.end() && !done.count(it->second)) done[it->second] = t;
    int page = h->magazine % 8 * 0x100 + h->page_tens * 16 + h->page_units;
    int subcode = h->subcode_thousands * 0x1000 + h->subcode_hundreds * 0x100 +
                  h->subcode_tens * 0x10 + h->subcode_units;
    open[h->magazine] = {page, subcode};
  }
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  int cycle = argc > 1 ? std::atoi(argv[1]) : 20;
  std::vector<sim::CarouselPage> pages;
  std::string control = "DATUM=0\n";
  for (int k = 0; k < 20; ++k) {
    int magazine = 1 + k % 8;
    int number = magazine * 0x100 + (k / 10 + 1) * 0x10 + k % 10;  // decimal digits
    int subpages = k % 4 == 0 ? 3 : 1;
    for (int s = 1; s <= subpages; ++s) {
      sim::CarouselPage p;
      p.page = number;
      p.subcode = subpages > 1 ? sim::SubcodeFromSubpage(s) : 0;
      p.rows = sim::PageFromText(" " + sim::PageNumberText(number) + " ZENTXT 14.12.26\n\n Alpha 12,50\n");
      pages.push_back(p);
      char line[32];
      std::snprintf(line, sizeof line, "%s/%04d\n02 Alpha\n\n", sim::PageNumberText(number).c_str(),
                    subpages > 1 ? s : 0);
      control += line;
    }
  }
  std::vector<sim::T42Packet> packets =
      sim::BuildCarousel(pages, {false, cycle * sim::kPacketsPerSecond});
  std::vector<sim::T42Packet> twice = packets;
  twice.insert(twice.end(), packets.begin(), packets.end());
  twice.insert(twice.end(), packets.begin(), packets.end());
  auto complete = FirstComplete(twice);
  double minimum = 0;
  for (const auto& p : pages) minimum = std::max(minimum, complete[{p.page, p.subcode}]);

  char tmpl[] = "/tmp/zentar-capture-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 2;
  std::FILE* f = std::fopen("BENCH.VT", "w+b");
  std::fwrite(control.data(), 1, control.size(), f);
  FakeClock clock({2026, 12, 14, 12, 0, 0, 0});
  sim::PacketLoop loop(packets);
  sim::SimulatedCard card(0x300, PortWiring::kPortRead, clock, &loop);
  DecoderDriver driver(card, clock);
  driver.SetBusDelayLoops(0);
  driver.StartRun(0x300, false, false, 0, 3);
  if (!driver.InitDecoder()) return 1;
  Acquisition a;
  a.driver = &driver;
  a.clock = &clock;
  a.control_file = f;
  a.settings.vtrep = 3;
  StatusSlots slots;
  if (!ParseControlFile(f, "BENCH.VT", a.table, slots, nullptr)) return 1;
  BeginAcquisition(a);
  int64_t start = clock.Centiseconds();
  for (const PageEntry& e : a.table)
    if (e.first_of_page) QueuePageRequest(a, e.page, false);
  bool done = false;
  while (!done && clock.Centiseconds() - start < 100 * 3600) {
    AcquisitionStep(a, done);
    if (!done) clock.SleepMs(40);  // the capture run's rest between two steps
  }
  double end = (clock.Centiseconds() - start) / 100.0;
  int captured = 0;
  for (const PageEntry& e : a.table) captured += e.done && e.arrivals > 0;
  std::fclose(f);
  std::system(("rm -rf " + std::string(tmpl)).c_str());
  std::printf("capture-bench: %zu pages and subpages, carousel round %d s, 4 circuits\n",
              a.table.size(), cycle);
  std::printf("captured %d, capture ended after %.1f s (virtual)\n", captured, end);
  std::printf("carousel-bound minimum %.1f s, ratio %.2f\n", minimum, minimum > 0 ? end / minimum : 0);
  return captured == static_cast<int>(a.table.size()) ? 0 : 1;
}
