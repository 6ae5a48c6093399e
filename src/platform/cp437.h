// Code page 437: the character set of every text inside the program and of every file it
// reads or writes. Source literals are UTF-8 and become CP437 at compile time through the
// _cp literal; the terminal gets Unicode through Cp437ToUnicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentar {

// Unicode code point shown for each CP437 byte (0x00 shows as a blank).
extern const std::array<char32_t, 256> kCp437ToUnicode;

constexpr std::array<char32_t, 256> kCp437Table = {
    U' ',      U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○',  U'◙', U'♂', U'♀', U'♪', U'♫',
    U'☼',      U'►', U'◄',  U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',
    U'▲',      U'▼', U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',',
    U'-',      U'.', U'/',  U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7', U'8', U'9', U':', U';',
    U'<',      U'=', U'>',  U'?', U'@', U'A', U'B', U'C', U'D', U'E',  U'F', U'G', U'H', U'I', U'J',
    U'K',      U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U', U'V', U'W', U'X', U'Y',
    U'Z',      U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c',  U'd', U'e', U'f', U'g', U'h',
    U'i',      U'j', U'k',  U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't', U'u', U'v', U'w',
    U'x',      U'y', U'z',  U'{', U'|', U'}', U'~', U'⌂', U'Ç', U'ü',  U'é', U'â', U'ä', U'à', U'å',
    U'ç',      U'ê', U'ë',  U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É',  U'æ', U'Æ', U'ô', U'ö', U'ò',
    U'û',      U'ù', U'ÿ',  U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  U'á', U'í', U'ó', U'ú', U'ñ',
    U'Ñ',      U'ª', U'º',  U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«',  U'»', U'░', U'▒', U'▓', U'│',
    U'┤',      U'╡', U'╢',  U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜',  U'╛', U'┐', U'└', U'┴', U'┬',
    U'├',      U'─', U'┼',  U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠',  U'═', U'╬', U'╧', U'╨', U'╤',
    U'╥',      U'╙', U'╘',  U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',  U'▄', U'▌', U'▐', U'▀', U'α',
    U'ß',      U'Γ', U'π',  U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω',  U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',      U'±', U'≥',  U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙',  U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};

// The CP437 byte for a code point: ASCII stays as it is (control characters included); other
// characters are looked up, letters with two CP437 forms taking the first. -1 when there is none.
constexpr int Cp437FromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == U'β') return 0xE1;  // German keyboards and fonts mix sharp s and beta
  for (int b = 0x80; b < 0x100; ++b)
    if (kCp437Table[b] == cp) return b;
  for (int b = 1; b < 0x20; ++b)
    if (kCp437Table[b] == cp) return b;
  if (cp == kCp437Table[0x7F]) return 0x7F;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for a malformed sequence.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    unsigned char n = static_cast<unsigned char>(s[i]);
    if ((n & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (n & 0x3F);
    ++i;
  }
  return cp;
}

// Text from outside the program (contents or names of files) made harmless for the places it
// goes to: the reading log, a netmail, stderr, a terminal. Every control byte other than CR and
// LF (0x00..0x1F and 0x7F) is written in caret notation, "^" and a character: NUL "^@", ESC
// "^[", BEL "^G", DEL "^?". So no escape sequence, NUL or bell reaches a file or terminal from
// it. The bytes 0x80..0x9F are letters in code page 437 (Ç ü é ... Ä Å É ... Ü) and stay; their
// UTF-8 form is no C1 control either.
std::string VisibleControls(std::string_view cp437);

// Runtime conversions; characters without a CP437 form become '?'.
std::string Utf8ToCp437(std::string_view utf8);
std::string Cp437ToUtf8(std::string_view cp437);
void AppendUtf8(std::string& out, char32_t cp);

// Upper-casing of one CP437 character, umlauts included (ä→Ä, ö→Ö, ü→Ü).
uint8_t UpperCp437(uint8_t c);

namespace detail {

// The characters of a UTF-8 literal, converted once per literal into a static array.
template <char... cs>
struct Cp437Literal {
  static constexpr char utf8[] = {cs..., 0};
  static constexpr std::string_view Source() { return {utf8, sizeof...(cs)}; }
  static constexpr std::size_t Length() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < sizeof...(cs); ++n) DecodeUtf8(Source(), i);
    return n;
  }
  static constexpr std::array<char, Length() + 1> Convert() {
    std::array<char, Length() + 1> out{};
    std::size_t i = 0;
    for (std::size_t k = 0; k < Length(); ++k) {
      int b = Cp437FromUnicode(DecodeUtf8(Source(), i));
      if (b < 0) throw "character has no code page 437 form";
      out[k] = static_cast<char>(b);
    }
    return out;
  }
  static constexpr std::array<char, Length() + 1> kText = Convert();
};

}  // namespace detail

// "Programm beenden?"_cp is the CP437 text of the literal, checked and converted at compile
// time (a character without a CP437 form does not compile).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename C, C... cs>
constexpr std::string_view operator""_cp() {
  using Lit = detail::Cp437Literal<cs...>;
  return {Lit::kText.data(), Lit::kText.size() - 1};
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace zentar
