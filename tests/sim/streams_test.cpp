// The broadcast the simulated card receives: page text in the German set, carousels, T42 and
// transport-stream files, damaged input, and libzvbi's decoder as an independent receiver.
#include <gtest/gtest.h>
#include <libzvbi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "sim/broadcast_file.h"
#include "sim/carousel.h"
#include "sim/dvb_ts.h"
#include "sim/page_text.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace zentar::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Row is an index from 0, the header being row 0. Nothing checks it, so the page must have that
// row; PageFromText yields 24 or 25 of them.
std::string Text(const std::vector<RowCodes>& rows, size_t row) {
  return TextFromRow(rows[row]);
}

// A page whose row r reads "<label> row r", padded to 40 columns.
CarouselPage MakePage(int page, int subpage, const std::string& label) {
  // Each row carries the label and its own number, so a row filed under the wrong page, subpage or
  // position shows up as a text difference. The "ö" in "Börse" takes every row after the header
  // through the German set.
  CarouselPage p;
  p.page = page;
  p.subcode = SubcodeFromSubpage(subpage);
  // Eight blanks keep the label out of header columns 0 to 7, which the comparisons of received
  // pages skip.
  std::string text = "        " + label + " header\n";
  for (int r = 1; r < kPageRows; ++r)
    text += " " + label + " Zeile " + std::to_string(r) + " Kurs 12,50 Börse\n";
  p.rows = PageFromText(text);
  return p;
}

// Packets lie end to end without separators, so packet i starts at byte i * kPacketSize. The
// damage tests compute their offsets from that.
Bytes ToBytes(const std::vector<T42Packet>& packets) {
  Bytes b;
  for (const auto& p : packets) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The writer hands over the stream in chunks, and the callback's true reports each as taken.
// EXPECT rather than ASSERT, because a GoogleTest ASSERT can only stand in a function that returns
// void.
Bytes ToTs(const std::vector<T42Packet>& packets, int initial_page) {
  Bytes ts;
  EXPECT_TRUE(WriteTeletextTs(packets, initial_page, [&](const uint8_t* d, size_t n) {
    ts.insert(ts.end(), d, d + n);
    return true;
  }));
  return ts;
}

// (page, subcode) of the headers in order, time-filling headers left out.
std::vector<std::pair<int, int>> HeaderOrder(const std::vector<T42Packet>& packets) {
  std::vector<std::pair<int, int>> order;
  for (const auto& p : packets) {
    auto h = DecodeHeader(p);
    // Packets that are not headers decode to nothing. A header with page tens and units both 15
    // (FF) only fills time.
    if (!h || (h->page_tens == 15 && h->page_units == 15)) continue;
    // Digits are packed as hexadecimal, the form CarouselPage uses: magazine 2, tens 10, units 0
    // give 0x2A0, and subcode digits 0, 1, 2 give 0x012.
    order.emplace_back(h->magazine << 8 | h->page_tens << 4 | h->page_units,
                       h->subcode_hundreds << 8 | h->subcode_tens << 4 | h->subcode_units);
  }
  return order;
}

TEST(PageText, GermanSetAndSubstitutes) {
  // The German set puts its letters where ASCII has brackets and some signs, so those signs need
  // substitutes: 0x5B is "Ä", hence "[" becomes "(", and 0x7C is "ö", hence "|" becomes "!".
  // Control characters turn into blanks; characters without a counterpart, and the invalid UTF-8
  // byte, into "?".
  const struct {
    const char* utf8;
    uint8_t code;
  } cases[] = {{"Ä", 0x5B}, {"Ö", 0x5C}, {"Ü", 0x5D},   {"ä", 0x7B}, {"ö", 0x7C},  {"ü", 0x7D},
               {"ß", 0x7E}, {"§", 0x40}, {"°", 0x60},   {"█", 0x7F}, {"A", 'A'},   {"#", '#'},
               {"$", '$'},  {"^", '^'},  {"_", '_'},    {"[", '('},  {"}", ')'},   {"\\", '/'},
               {"|", '!'},  {"`", '\''}, {"~", '-'},    {"@", '?'},  {"é", 'e'},   {"Ç", 'C'},
               {"€", 'E'},  {"\t", ' '}, {"\x01", ' '}, {"→", '?'},  {"\xFF", '?'}};
  for (const auto& c : cases) EXPECT_EQ(RowFromText(c.utf8)[0], c.code) << c.utf8;

  // The line fills 39 columns but more bytes, as umlauts and signs take two or three bytes in
  // UTF-8. That is why the padding below is counted in columns and not taken from line.size().
  const std::string line = " Dt. Börse §3 25°C Grüße ÄÖÜäöüß 1,5% █";
  RowCodes row = RowFromText(line);
  EXPECT_EQ(TextFromRow(row), line + std::string(40 - 39, ' '));
  EXPECT_EQ(RowFromText(std::string(50, 'x'))[39], 'x');  // cut after 40 columns

  // Mosaic colour codes hide the mosaic cells up to an alphanumeric colour; 0x5B stays a letter.
  RowCodes mosaic = RowFromText("");
  // The first 0x7B and 0x23 follow the mosaic colour 0x11 and read as blanks; after 0x07 the same
  // two codes read as "ä" and "#". The colour codes themselves show as blanks too. substr counts
  // bytes: ten bytes are eight columns here, since both umlauts take two.
  const uint8_t codes[] = {0x11, 0x5B, 0x7B, 0x23, 0x07, 0x7B, 0x23};
  std::copy(std::begin(codes), std::end(codes), mosaic.begin());
  EXPECT_EQ(TextFromRow(mosaic).substr(0, 10), " Ä   ä# ");

  // Two lines still make a full page: the missing rows up to 23 are added as blanks, and the
  // carriage return does not disturb the line split.
  auto page = PageFromText("eins\r\nzwei\n");
  ASSERT_EQ(page.size(), 24u);
  EXPECT_EQ(Text(page, 1), "zwei" + std::string(36, ' '));
  EXPECT_EQ(Text(page, 23), std::string(40, ' '));
  std::string long_text;
  for (int i = 0; i < 30; ++i) long_text += "x\n";
  EXPECT_EQ(PageFromText(long_text).size(), 25u);  // the 25th line is row 24
}

TEST(Carousel, PageNumbersAndSubcodes) {
  // The digits are read as hexadecimal, so "715" is 0x715 and not 715. Lower-case digits are
  // accepted, while PageNumberText writes upper case.
  EXPECT_EQ(ParsePageNumber("715"), 0x715);
  EXPECT_EQ(ParsePageNumber("8a0"), 0x8A0);
  // Refused are magazines outside 1 to 8, the time-filling page FF, any length other than three,
  // and digits that are not hexadecimal.
  for (const char* bad : {"0FF", "915", "7FF", "71", "7155", "7G0"})
    EXPECT_EQ(ParsePageNumber(bad), -1) << bad;
  EXPECT_EQ(PageNumberText(0x8A0), "8A0");
  // A subcode holds the decimal digits of the subpage, one per hex digit: 12 becomes 0x0012, not
  // 0x000C. 0x000A has no decimal reading and gives -1.
  EXPECT_EQ(SubcodeFromSubpage(12), 0x0012);
  EXPECT_EQ(SubpageFromSubcode(0x0012), 12);
  EXPECT_EQ(SubpageFromSubcode(0x000A), -1);
}

TEST(Carousel, ParallelMagazinesInterleaveAndSubpagesRotate) {
  // The pages are deliberately out of order, and 2A0 and 110 have different numbers of subpages,
  // so the expected list shows both the sorting and the separate rotation of each page.
  const std::vector<CarouselPage> pages = {MakePage(0x2A0, 1, "B1"), MakePage(0x100, 0, "A"),
                                           MakePage(0x2A0, 2, "B2"), MakePage(0x2A0, 3, "B3"),
                                           MakePage(0x110, 1, "C1"), MakePage(0x110, 2, "C2")};
  CarouselOptions options;
  // With 0 the round is not stretched by time-filling headers, so the packets are those the pages
  // themselves need.
  options.cycle_packets = 0;
  const auto packets = BuildCarousel(pages, options);
  // lcm(1, 3, 2) rounds; in each, page 100 and 110 of magazine 1 and 2A0 of magazine 2.
  const std::vector<std::pair<int, int>> expected = {
      {0x100, 0}, {0x2A0, 1}, {0x110, 1}, {0x100, 0}, {0x2A0, 2}, {0x110, 2},
      {0x100, 0}, {0x2A0, 3}, {0x110, 1}, {0x100, 0}, {0x2A0, 1}, {0x110, 2},
      {0x100, 0}, {0x2A0, 2}, {0x110, 1}, {0x100, 0}, {0x2A0, 3}, {0x110, 2}};
  // Six rounds of three headers make 18. Page 110 starts over every second round and 2A0 every
  // third, so six is the first count after which both are back at their first subpage.
  EXPECT_EQ(HeaderOrder(packets), expected);
  // Packet by packet: the first two are the headers of magazines 1 and 2.
  EXPECT_EQ(DecodeAddress(packets[0])->magazine, 1);
  // Two magazines on air at once alternate packet by packet; only then can the second packet
  // already belong to magazine 2.
  EXPECT_EQ(DecodeAddress(packets[1])->magazine, 2);
  EXPECT_EQ(DecodeAddress(packets[2])->row, 1);
  EXPECT_FALSE(DecodeHeader(packets[0])->magazine_serial);
  EXPECT_TRUE(DecodeHeader(packets[0])->erase_page);
  EXPECT_EQ(DecodeHeader(packets[0])->national_option, 4);

  const auto received = ReceivePages(packets);
  ASSERT_EQ(received.size(), 6u);  // every page and subpage, nothing else
  for (const CarouselPage& p : received) {
    // Sent and received pages are paired by number and subcode, because the input order above is
    // not the transmission order.
    const auto& sent = *std::find_if(pages.begin(), pages.end(), [&](const CarouselPage& s) {
      return s.page == p.page && s.subcode == p.subcode;
    });
    // Row 0 is compared from column 8 on, the other rows in full.
    for (int r = 0; r < kPageRows; ++r)
      EXPECT_EQ(Text(p.rows, r).substr(r ? 0 : 8), Text(sent.rows, r).substr(r ? 0 : 8))
          << std::hex << p.page;
  }
}

TEST(Carousel, SerialTransmissionSendsEachPageInOnePiece) {
  // 300 is listed first but 150 goes out first: the order of transmission follows the magazine,
  // not the list.
  const std::vector<CarouselPage> pages = {MakePage(0x300, 0, "S"), MakePage(0x150, 0, "T")};
  CarouselOptions options;
  options.serial = true;
  options.cycle_packets = 0;
  const auto packets = BuildCarousel(pages, options);
  // ASSERT, since packets[25] is used further down and needs the second page to be there.
  ASSERT_EQ(packets.size(), 2u * 25);  // header, 23 rows, time-filling header; one round
  for (size_t i = 0; i < packets.size(); ++i) {
    const auto a = DecodeAddress(packets[i]);
    EXPECT_EQ(a->magazine, i < 25 ? 1 : 3) << i;
    // Packet 24 is the time-filling header that closes page 150, so its row is 0 again; packet 25
    // is the header of page 300, also row 0.
    EXPECT_EQ(a->row, i % 25 == 24 ? 0 : static_cast<int>(i % 25)) << i;
    if (a->row == 0) {
      EXPECT_TRUE(DecodeHeader(packets[i])->magazine_serial);
    }
  }
  EXPECT_EQ(ReceivePages(packets).size(), 2u);

  // A serial header ends the pages of all magazines; a parallel one only its own.
  auto stream = [&](bool serial) {
    // Three packets: the header of page 150, a header of magazine 3 with the given serial flag,
    // then row 5 of magazine 1. With a parallel header page 150 is still open and takes the row;
    // with a serial one it has ended and row 5 stays blank.
    std::vector<T42Packet> s = {EncodeHeader(DecodeHeader(packets[0]).value())};
    PageHeader other = DecodeHeader(packets[25]).value();
    other.magazine_serial = serial;
    s.push_back(EncodeHeader(other));
    RowCodes row = RowFromText("nach dem Kopf");
    s.push_back(EncodeRow(1, 5, row));
    return ReceivePages(s);
  };
  EXPECT_EQ(Text(stream(false)[0].rows, 5).substr(0, 13), "nach dem Kopf");
  EXPECT_EQ(Text(stream(true)[0].rows, 5).substr(0, 13), std::string(13, ' '));
}

TEST(Carousel, FillingStretchesTheRoundWithoutCuttingPages) {
  // MakePage does not check numbers, so 1FF gets as far as the carousel, which has to leave it
  // out.
  const std::vector<CarouselPage> pages = {MakePage(0x100, 0, "A"), MakePage(0x101, 0, "B"),
                                           MakePage(0x500, 0, "C"), MakePage(0x1FF, 0, "kein")};
  CarouselOptions options;
  // Two seconds of broadcast are 1600 packets, so the constant stands for 800 a second.
  options.cycle_packets = 2 * kPacketsPerSecond;
  const auto packets = BuildCarousel(pages, options);
  EXPECT_EQ(packets.size(), 1600u);
  int fillers = 0;
  for (const auto& p : packets)
    if (auto h = DecodeHeader(p); h && h->page_tens == 15 && h->page_units == 15) ++fillers;
  // Three pages of 24 packets are 72, leaving 1528 fillers. Had the 23 rows of page 1FF been sent,
  // fewer fillers would fit and the count would be off.
  EXPECT_EQ(fillers, 1600 - 3 * 24);
  // The time-filling headers come after the pages: the pages arrive whole, page 1FF is none.
  const auto received = ReceivePages(packets);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(Text(received[1].rows, 23).substr(0, 12), " B Zeile 23 ");
}

class StreamFiles : public testing::InTempDir {
 protected:
  // Binary mode writes the bytes unchanged. The stream is a temporary that closes at the end of
  // the statement, so the file is complete when the function returns.
  static void WriteFile(const std::string& name, const Bytes& b) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Two magazines, one of them with two subpages, so that file tests cover both interleaving and
  // rotation with little data.
  std::vector<CarouselPage> pages_ = {MakePage(0x715, 1, "X1"), MakePage(0x715, 2, "X2"),
                                      MakePage(0x8A0, 0, "Y")};
  // Must stay below pages_: members are initialized in the order of declaration, and this one
  // reads pages_.
  std::vector<T42Packet> carousel_ = BuildCarousel(pages_, {false, 100});
};

TEST_F(StreamFiles, T42AndTransportStreamFilesPlayAsCarousels) {
  WriteFile("sendung.t42", ToBytes(carousel_));
  WriteFile("sendung.ts", ToTs(carousel_, 0x715));
  // The file was written as sendung.ts; the second name checks that upper and lower case make no
  // difference when it is opened.
  for (const char* name : {"sendung.t42", "SENDUNG.TS"}) {
    std::string error;
    auto source = OpenBroadcastFile(name, &error);
    ASSERT_NE(source, nullptr) << name << ": " << error;
    // One packet more than the carousel holds, so that the last one read shows what follows the
    // end of the file.
    std::vector<T42Packet> got(carousel_.size() + 1);
    for (auto& p : got) ASSERT_TRUE(source->Next(p));
    EXPECT_TRUE(std::equal(carousel_.begin(), carousel_.end(), got.begin())) << name;
    EXPECT_EQ(got.back(), carousel_.front()) << name;  // and again from the start
  }
  std::string error;
  EXPECT_EQ(OpenBroadcastFile("fehlt.ts", &error), nullptr);
  EXPECT_EQ(error, "Sendedatei nicht gefunden: fehlt.ts");
  // A directory exists but cannot be played, so it gets a different message from a missing file.
  std::filesystem::create_directory("verzeichnis");
  EXPECT_EQ(OpenBroadcastFile("verzeichnis", &error), nullptr);
  EXPECT_EQ(error, "Sendedatei nicht lesbar: verzeichnis");
}

// What a receiver makes of damaged T42 streams: the pages it still gets whole.
TEST_F(StreamFiles, DamagedT42Streams) {
  const Bytes good = ToBytes(carousel_);
  // A fixed seed gives the same garbage on every run. The cases draw from this one generator in
  // turn, so adding a garbage case changes the bytes of those after it.
  std::mt19937 random(7);
  auto garbage = [&](size_t n) {
    Bytes g(n);
    for (auto& b : g) b = static_cast<uint8_t>(random());
    return g;
  };
  // Row 3 of page 715/1, and what becomes of it.
  const size_t row3 =
      kPacketSize * static_cast<size_t>(std::find_if(carousel_.begin(), carousel_.end(),
                                                     [](const T42Packet& p) {
                                                       auto a = DecodeAddress(p);
                                                       // The first match belongs to subpage 1, which is
                                                       // sent before subpage 2. The address can be read
                                                       // without a check because this carousel is
                                                       // undamaged.
                                                       return a->magazine == 7 && a->row == 3;
                                                     }) -
                                        carousel_.begin());
  // Row 3 as sent, all blanks because the packet never arrived, or arrived with other text.
  enum Row { kIntact, kBlank, kChanged };
  const size_t all = carousel_.size();
  // The expected row3 counts only if 715/1 is the first page received. Where that page or the
  // whole stream is lost, the value is not compared.
  const struct Case {
    const char* name;
    // Address bytes are Hamming coded: one flipped bit (0x10) is repaired, two (0x03) are only
    // detected, and the packet is dropped. Text bytes have odd parity: 0x01 breaks it visibly,
    // while 0x81 flips two bits and leaves a wrong character with valid parity.
    std::function<void(Bytes&)> damage;
    size_t packets;  // packets read
    size_t pages;    // pages received
    Row row3;
  } cases[] = {
      {"intact", [](Bytes&) {}, all, 3, kIntact},
      {"one flipped bit in an address", [&](Bytes& b) { b[row3] ^= 0x10; }, all, 3, kIntact},
      {"parity errors in the text", [&](Bytes& b) { b[row3 + 5] ^= 0x01, b[row3 + 9] ^= 0x81; },
       all, 3, kChanged},
      {"address not decodable", [&](Bytes& b) { b[row3 + 1] ^= 0x03; }, all - 1, 3, kBlank},
      {"header control byte not decodable", [](Bytes& b) { b[4] ^= 0x05; }, all, 2, kIntact},
      {"last packet cut short", [](Bytes& b) { b.resize(b.size() - 20); }, all - 1, 3, kIntact},
      {"garbage between packets",
       [&](Bytes& b) {
         // 29 bytes are less than a packet, so everything behind them is shifted off the 42-byte
         // grid. The reader must find the new alignment without losing a packet.
         Bytes g = garbage(29);
         b.insert(b.begin() + row3, g.begin(), g.end());
       },
       all, 3, kIntact},
      {"garbage over a packet",
       [&](Bytes& b) {
         // The 50 bytes cover the last 22 of row 3 and the first 28 of the next packet. Row 3
         // keeps its address and 18 characters, so it arrives changed; the next packet loses its
         // address and is gone.
         Bytes g = garbage(50);
         std::copy(g.begin(), g.end(), b.begin() + row3 + 20);
       },
       all - 1, 3, kChanged},
      {"garbage before the stream",
       [&](Bytes& b) {
         // 100 bytes are two packets and 16 bytes over, so the stream does not start on the
         // 42-byte grid.
         Bytes g = garbage(100);
         b.insert(b.begin(), g.begin(), g.end());
       },
       all, 3, kIntact},
      {"only garbage", [&](Bytes& b) { b = garbage(5000); }, 0, 0, kIntact},
      {"shorter than a packet", [](Bytes& b) { b.resize(41); }, 0, 0, kIntact},
      {"empty", [](Bytes& b) { b.clear(); }, 0, 0, kIntact},
  };
  const std::string sent_row3 = Text(pages_[0].rows, 3);
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so no damage carries over to the next.
    Bytes data = good;
    c.damage(data);
    const auto packets = ReadT42Packets(data.data(), data.size());
    EXPECT_EQ(packets.size(), c.packets) << c.name;
    // One byte at a time, one byte to either side of a packet, exactly three packets and one byte
    // more, and a large block: the cuts fall at many places within packets, and the result must
    // not depend on them.
    for (size_t piece : {1, 41, 43, 126, 127, 4096})  // as a file is read: the same packets
      EXPECT_EQ(ReadT42PacketsInPieces(data.data(), data.size(), piece), packets)
          << c.name << ", pieces of " << piece;
    const auto pages = ReceivePages(packets);
    EXPECT_EQ(pages.size(), c.pages) << c.name;
    if (pages.empty() || pages[0].page != 0x715 || pages[0].subcode != 1) continue;
    const std::string got = Text(pages[0].rows, 3);
    EXPECT_EQ(got == sent_row3              ? kIntact
              : got == std::string(40, ' ') ? kBlank
                                            : kChanged,
              c.row3)
        << c.name;
  }
  // An empty file is a source with nothing on air.
  WriteFile("leer.t42", {});
  std::string error;
  auto source = OpenBroadcastFile("leer.t42", &error);
  ASSERT_NE(source, nullptr);
  T42Packet p;
  // With packets in the file the source starts over at its end; with none it has nothing to repeat
  // and Next reports false.
  EXPECT_FALSE(source->Next(p));
}

// Transport streams: how the teletext stream is found, and what damage costs.
TEST_F(StreamFiles, TransportStreams) {
  const Bytes ts = ToTs(carousel_, 0x715);
  // The loops below step through whole transport packets and read header bytes at each step, so
  // the length has to be a multiple.
  ASSERT_EQ(ts.size() % kTsPacketSize, 0u);
  EXPECT_EQ(FindTeletextPid(ts.data(), ts.size()), 0x101);

  // The same stream without PAT and PMT: found by its PES packets.
  Bytes bare;
  for (size_t i = 0; i < ts.size(); i += kTsPacketSize) {
    // The PID has 13 bits: the low five of byte 1 and all of byte 2. The mask removes the three
    // flags above them, so 0x41 0x01 gives 0x101.
    const int pid = (ts[i + 1] & 0x1F) << 8 | ts[i + 2];
    if (pid == 0x101) bare.insert(bare.end(), ts.begin() + i, ts.begin() + i + kTsPacketSize);
  }
  // The tables name a teletext stream that never comes.
  Bytes no_teletext;
  for (size_t i = 0; i < ts.size(); i += kTsPacketSize)
    if (((ts[i + 1] & 0x1F) << 8 | ts[i + 2]) != 0x101)
      no_teletext.insert(no_teletext.end(), ts.begin() + i, ts.begin() + i + kTsPacketSize);
  // Null packets have PID 0x1FFF. Byte 1 is set to 0x1F, which clears the flags, and byte 2 keeps
  // its 0xFF from the fill; 0x47 is the sync byte, and 0x10 means payload only.
  Bytes null_packets(20 * kTsPacketSize, 0xFF);
  for (size_t i = 0; i < null_packets.size(); i += kTsPacketSize)
    null_packets[i] = 0x47, null_packets[i + 1] = 0x1F, null_packets[i + 3] = 0x10;
  const size_t all = carousel_.size(), frame = 32;
  // Works on a copy, so ts stays intact for the other cases.
  auto changed = [&](auto change) {
    Bytes b = ts;
    change(b);
    return b;
  };
  const struct Case {
    const char* name;
    Bytes data;
    // Equal bounds demand an exact count. The cut adds 100 bytes to half the length, which lands
    // inside a transport packet either way: at byte 100 for an even number of packets, at byte 6
    // of the next (94 + 100 - 188) for an odd one.
    size_t min_packets, max_packets;
  } cases[] = {
      {"intact", ts, all, all},
      {"without tables", bare, all, all},
      {"without teletext", no_teletext, 0, 0},
      {"only null packets", null_packets, 0, 0},
      {"garbage", Bytes(3000, 0x47), 0, 0},
      // A PES packet carries one frame; a damaged transport packet costs that frame.
      {"a transport packet lost", changed([](Bytes& b) {
         // Exactly one transport packet is removed, so the rest stays aligned and only the frame
         // it belonged to is missing.
         b.erase(b.begin() + 30 * kTsPacketSize, b.begin() + 31 * kTsPacketSize);
       }),
       all - frame, all - frame},
      {"transport error bit", changed([](Bytes& b) { b[30 * kTsPacketSize + 1] |= 0x80; }),
       all - frame, all - frame},
      {"garbage between transport packets",
       changed([](Bytes& b) { b.insert(b.begin() + 40 * kTsPacketSize, 77, 0x47); }), all - frame,
       all},
      {"cut in the middle", Bytes(ts.begin(), ts.begin() + static_cast<long>(ts.size() / 2 + 100)),
       all / 3, all - frame},
  };
  for (const Case& c : cases) {
    const auto packets = TeletextPacketsFromTs(c.data.data(), c.data.size());
    EXPECT_GE(packets.size(), c.min_packets) << c.name;
    // Streams in which no teletext PID is found skip the comparison in pieces, as the reader needs
    // a PID to start with.
    if (const auto pid = FindTeletextPid(c.data.data(), c.data.size())) {
      // 187 and 189 are one byte to either side of a transport packet, so the cut moves through
      // the packets by one byte each time.
      for (size_t piece : {1, 187, 189, 5000}) {  // as a file is read: the same packets
        std::vector<T42Packet> pieces;
        // The reader appends to pieces while it runs, so the vector is declared first and outlives
        // it.
        TsTeletextReader reader(*pid, pieces);
        for (size_t at = 0; at < c.data.size(); at += piece)
          reader.Feed(c.data.data() + at, std::min(piece, c.data.size() - at));
        // Tells the reader that no more input follows, which it cannot know from the pieces. It
        // has to come before the comparison.
        reader.Finish();
        EXPECT_EQ(pieces, packets) << c.name << ", pieces of " << piece;
      }
    }
    EXPECT_LE(packets.size(), c.max_packets) << c.name;
    // What arrives is what was sent, in order.
    auto at = carousel_.begin();
    for (const auto& p : packets) {
      // The search goes on from the last match, so gaps are allowed, but an altered packet, or one
      // that appears only before that point, is not found.
      at = std::find(at, carousel_.end(), p);
      ASSERT_NE(at, carousel_.end()) << c.name;
    }
  }
  EXPECT_EQ(ReceivePages(TeletextPacketsFromTs(ts.data(), ts.size())).size(), 3u);
}

// libzvbi's teletext decoder as a second receiver: the packets go in as sliced lines, 32 a
// frame, and pages come out as Unicode cells.
class ZvbiReceiver {
 public:
  // libzvbi decodes teletext only while someone listens for its pages.
  ZvbiReceiver() : vbi_(vbi_decoder_new()) {
    vbi_event_handler_register(
        vbi_, VBI_EVENT_TTX_PAGE, [](vbi_event*, void*) {}, nullptr);
  }
  ~ZvbiReceiver() { vbi_decoder_delete(vbi_); }
  void Feed(const std::vector<T42Packet>& packets) {
    for (size_t first = 0; first < packets.size(); first += 32) {
      // Zeroed, so that fields not set below hold no stray values. The last frame may carry fewer
      // than 32 lines; n tells libzvbi how many count.
      vbi_sliced lines[32] = {};
      const size_t n = std::min<size_t>(32, packets.size() - first);
      for (size_t i = 0; i < n; ++i) {
        lines[i].id = VBI_SLICED_TELETEXT_B;
        lines[i].line = static_cast<uint32_t>(i < 16 ? 7 + i : 320 + i - 16);
        std::copy(packets[first + i].begin(), packets[first + i].end(), lines[i].data);
      }
      vbi_decode(vbi_, lines, static_cast<int>(n), time_);
      // One frame at 25 a second. libzvbi expects the time to advance by a frame per call and
      // takes a jump for lost frames, so time_ runs on across calls of Feed.
      time_ += 0.04;
    }
  }
  // Rows 0..23 as UTF-8; empty when libzvbi has not got the page.
  std::vector<std::string> Page(int page, int subcode) {
    vbi_page pg;
    // Page and subcode are passed as hexadecimal digits, the form the tests use for them as well.
    // If the fetch fails, pg holds nothing to release.
    if (!vbi_fetch_vt_page(vbi_, &pg, page, subcode, VBI_WST_LEVEL_1p5, 25, FALSE)) return {};
    std::vector<std::string> rows;
    for (int r = 0; r < kPageRows; ++r) {
      std::u32string row;
      // Only the first 40 columns are taken, but the cells are indexed with pg.columns, as
      // libzvbi's rows can be wider than 40.
      for (int c = 0; c < kColumns; ++c)  // columns 0..7 of the header are libzvbi's own
        row += r == 0 && c < 8 ? U' ' : static_cast<char32_t>(pg.text[r * pg.columns + c].unicode);
      rows.push_back(Utf8(row));
    }
    // Gives back the reference taken by the fetch, after the last access to pg.text.
    vbi_unref_page(&pg);
    return rows;
  }

 private:
  static std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
  }
  // Owned: created in the constructor and deleted in the destructor.
  vbi_decoder* vbi_;
  double time_ = 0;
};

// The real pages through zentar-vtsend, as T42 and as transport stream, and libzvbi reads every
// page back: rows 1..23 and the header text in columns 8..39.
TEST_F(StreamFiles, LibzvbiReadsTheToolsBroadcastOfRealPages) {
  // The test pages lie outside the repository, in a sibling directory named shared. Where that is
  // absent the test is skipped instead of failing.
  const auto repository = std::filesystem::path(ZENTAR_DEMO_PRICES).parent_path().parent_path();
  const auto pages_dir = (repository / "../shared/testdata/teletext/pages").lexically_normal();
  if (!std::filesystem::is_directory(pages_dir))
    GTEST_SKIP() << "no teletext test pages in " << pages_dir;
  std::map<std::pair<int, int>, std::filesystem::path> files;  // the latest capture of each page
  for (const auto& e : std::filesystem::directory_iterator(pages_dir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".txt") continue;
    // The three characters before the first dash are the page and the two after it the subpage: a
    // name starting 715-02 gives page 0x715, subpage 2.
    const size_t dash = name.find('-');
    const int page = ParsePageNumber(name.substr(dash - 3, 3));
    const int sub = std::stoi(name.substr(dash + 1, 2));
    auto& f = files[{page, SubcodeFromSubpage(sub)}];
    // Of several files for one page and subpage, the name that sorts last wins. An empty path
    // means the key was new.
    if (f.empty() || f.filename() < e.path().filename()) f = e.path();
  }
  // Keeps the test from passing with next to nothing compared when the directory holds few usable
  // files.
  ASSERT_GE(files.size(), 10u);
  std::string args;
  // The quotes keep a path with blanks as one argument in the shell command.
  for (const auto& [key, path] : files) args += " '" + path.string() + "'";
  for (const std::string out : {"real.t42", "real.ts"}) {
    // Only standard output is discarded; error messages of the tool still reach the test log.
    ASSERT_EQ(std::system((std::string(ZENTAR_VTSEND_TOOL) + " --umlauf 2" + args + " -o " + out +
                           " >/dev/null")
                              .c_str()),
              0);
    std::ifstream in(out, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T42Packet> packets;
    if (out == "real.ts") {
      packets = TeletextPacketsFromTs(data.data(), data.size());
    } else {
      // The tool's T42 file is split at fixed steps, without the resynchronizing reader, so a
      // stray byte in it would show as damaged pages.
      for (size_t i = 0; i + kPacketSize <= data.size(); i += kPacketSize)
        std::copy(data.begin() + i, data.begin() + i + kPacketSize, packets.emplace_back().begin());
    }
    // A new decoder for each format, so that pages kept from the T42 run cannot hide pages missing
    // from the transport stream.
    ZvbiReceiver zvbi;
    zvbi.Feed(packets);
    zvbi.Feed(packets);  // the last page of a round ends with the next round
    for (const auto& [key, path] : files) {
      std::ifstream page_in(path);
      std::stringstream text;
      text << page_in.rdbuf();
      const auto sent = PageFromText(text.str());
      const auto got = zvbi.Page(key.first, key.second);
      // Page returns 24 rows or none. A missing page is recorded and skipped, so the remaining
      // pages are still compared.
      if (got.size() != 24u) {
        ADD_FAILURE() << out << ": libzvbi has no page " << path.filename();
        continue;
      }
      auto header = sent[0];
      // Page blanks columns 0 to 7 of the header, so the sent header is blanked the same way
      // before the comparison.
      std::fill(header.begin(), header.begin() + 8, ' ');
      EXPECT_EQ(got[0], TextFromRow(header)) << out << " " << path.filename();
      for (size_t r = 1; r < kPageRows; ++r)
        EXPECT_EQ(got[r], Text(sent, r)) << out << " " << path.filename() << " row " << r;
    }
  }
}

}  // namespace
}  // namespace zentar::sim
