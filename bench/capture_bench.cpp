// A capture of 20 pages (five of them with three subpages) from a carousel of realistic length,
// in virtual time, next to two bounds set by the carousel alone:
// - with four circuits: a scheduler without any cost of its own (no polling pause, no settle
//   wait, no reading) hands the pages to the four circuits in the same order, each page from the
//   moment a circuit is free for it until every wanted subpage has gone on air once after that;
//   the last page's end is the least any capture with four circuits can take;
// - with unlimited circuits: every wanted page and subpage on air once after the start.
// Usage: capture-bench [CYCLE_SECONDS [PHASE_SECONDS]]   (default 20 0; the phase is how far
// into its loop the broadcast is when the capture starts)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/card.h"
#include "sim/carousel.h"
#include "sim/packet_loop.h"
#include "teletext/acquisition.h"
#include "teletext/control_file.h"

namespace {

using namespace zentar;

// One page or subpage on air: from its header to the header that ends it (the next one in
// its magazine).
struct OnAir {
  int page;
  int subcode;
  double start;
  double end;
};

std::vector<OnAir> Broadcasts(const std::vector<sim::T42Packet>& packets) {
  std::vector<OnAir> sent;
  std::map<int, OnAir> open;  // magazine -> page being sent
  for (std::size_t i = 0; i < packets.size(); ++i) {
    auto h = sim::DecodeHeader(packets[i]);
    if (!h) continue;
    double t = static_cast<double>(i) / sim::kPacketsPerSecond;
    auto it = open.find(h->magazine);
    if (it != open.end()) {
      it->second.end = t;
      sent.push_back(it->second);
    }
    int page = h->magazine * 0x100 + h->page_tens * 16 + h->page_units;
    int subcode = h->subcode_thousands * 0x1000 + h->subcode_hundreds * 0x100 +
                  h->subcode_tens * 0x10 + h->subcode_units;
    open[h->magazine] = {page, subcode, t, t};
  }
  std::sort(sent.begin(), sent.end(), [](const OnAir& a, const OnAir& b) { return a.end < b.end; });
  return sent;
}

// The moment by which all wanted subcodes of a page have gone on air whole, each begun at or
// after `from`; -1 when the broadcasts end first.
double AllOnAirAfter(const std::vector<OnAir>& sent, int page, std::set<int> wanted, double from) {
  for (const OnAir& b : sent) {
    if (b.page != page || b.start < from || !wanted.erase(b.subcode)) continue;
    if (wanted.empty()) return b.end;
  }
  return -1;
}

// The least time four circuits need for the pages in request order (see above), the circuits
// free from the moments the capture could make its first requests.
double FourCircuitBound(const std::vector<OnAir>& sent,
                        const std::vector<std::pair<int, std::set<int>>>& requests,
                        std::array<double, 4> free_at) {
  double last = 0;
  for (const auto& [page, wanted] : requests) {
    double& circuit = *std::min_element(free_at.begin(), free_at.end());
    double end = AllOnAirAfter(sent, page, wanted, circuit);
    if (end < 0) return -1;
    circuit = end;
    last = std::max(last, end);
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  int cycle = argc > 1 ? std::atoi(argv[1]) : 20;
  int phase = argc > 2 ? std::atoi(argv[2]) : 0;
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
      p.rows = sim::PageFromText(" " + sim::PageNumberText(number) +
                                 " ZENTXT 14.12.26\n\n Alpha 12,50\n");
      pages.push_back(p);
      char line[32];
      std::snprintf(line, sizeof line, "%s/%04d\n02 Alpha\n\n", sim::PageNumberText(number).c_str(),
                    subpages > 1 ? s : 0);
      control += line;
    }
  }
  std::vector<sim::T42Packet> packets =
      sim::BuildCarousel(pages, {false, cycle * sim::kPacketsPerSecond});
  if (!packets.empty()) {
    std::size_t skip = static_cast<std::size_t>(std::max(phase, 0)) * sim::kPacketsPerSecond;
    std::rotate(packets.begin(),
                packets.begin() + static_cast<std::ptrdiff_t>(skip % packets.size()),
                packets.end());
  }
  // The loop repeated for an hour of broadcast, as the card would receive it.
  std::vector<sim::T42Packet> hour;
  while (hour.size() < static_cast<std::size_t>(3600 * sim::kPacketsPerSecond))
    hour.insert(hour.end(), packets.begin(), packets.end());
  std::vector<OnAir> sent = Broadcasts(hour);
  std::vector<std::pair<int, std::set<int>>> requests;
  double unlimited = 0;
  for (const auto& p : pages) {
    if (requests.empty() || requests.back().first != p.page) requests.push_back({p.page, {}});
    requests.back().second.insert(p.subcode);
    unlimited = std::max(unlimited, AllOnAirAfter(sent, p.page, {p.subcode}, 0));
  }

  char tmpl[] = "/tmp/zentar-capture-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 2;
  std::FILE* f = std::fopen("BENCH.VT", "w+b");
  std::fwrite(control.data(), 1, control.size(), f);
  FakeClock clock({2026, 12, 14, 12, 0, 0, 0});
  const int64_t on_air = clock.Centiseconds();  // the card receives from here on
  const int32_t on_air_of_day = HundredthsSinceMidnight(clock);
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
  for (const PageEntry& e : a.table)
    if (e.first_of_page) QueuePageRequest(a, e.page, false);
  std::array<double, 4> first_requests{};
  for (int c = 0; c < 4; ++c) first_requests[c] = (a.requests[c].time - on_air_of_day) / 100.0;
  bool done = false;
  while (!done && clock.Centiseconds() - on_air < 100 * 3600) {
    AcquisitionStep(a, done);
    if (!done) clock.SleepMs(40);  // the capture run's rest between two steps
  }
  double end = (clock.Centiseconds() - on_air) / 100.0;
  double four = FourCircuitBound(sent, requests, first_requests);
  int captured = 0;
  for (const PageEntry& e : a.table) captured += e.done && e.arrivals > 0;
  std::fclose(f);
  std::system(("rm -rf " + std::string(tmpl)).c_str());
  std::printf("capture-bench: %zu pages and subpages, carousel round %d s, 4 circuits\n",
              a.table.size(), cycle);
  std::printf("captured %d, capture ended after %.1f s (virtual)\n", captured, end);
  std::printf("carousel-bound minimum with 4 circuits %.1f s, ratio %.2f (goal 1.05)\n", four,
              four > 0 ? end / four : 0);
  std::printf("carousel-bound minimum with unlimited circuits %.1f s, ratio %.2f\n", unlimited,
              unlimited > 0 ? end / unlimited : 0);
  return captured == static_cast<int>(a.table.size()) ? 0 : 1;
}
