// Metasequoia text model parser (see mqo_parser.h for the coordinate convention).
// Reads tokens, not lines, so CRLF/LF/CR, tabs and "face 3{" all read the same; counts are
// checked against what follows and never trusted for allocation beyond the bytes present.
#include "mqo_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "internal.h"
#include "mesh_builder.h"
#include "text_numbers.h"

namespace gamelib {
namespace {

// End and Bad are results too, not errors raised by the lexer: the parser methods decide what each
// means where it turns up. A number has no kind of its own and arrives as a Word, which ReadInt
// and ReadFloat then convert.
enum class Tok { End, Bad, Word, String, LBrace, RBrace, LParen, RParen, LBracket, RBracket };

// The text is a view into the input, so a token costs no allocation and is valid only as long as
// the input bytes are.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // a word, or a string without its quotes
  int32_t line = 1;
  bool lineStart = false;  // first token on its line
};

// The whole reading state is pos and line. Peek copies it to look ahead, and the parser moves pos
// directly to step over a byte order mark or raw vertex data.
struct Lexer {
  std::string_view s;
  std::size_t pos = 0;
  int32_t line = 1;

  // These characters end a word even without a space, so "V(0" gives the word V, a parenthesis and
  // the word 0.
  bool IsPunct(char c) const {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == '"';
  }

  // Skips blanks and control characters while counting lines, then cuts one token. At the end of
  // the input it returns End, and does so again on further calls, so a caller may read several
  // tokens before checking them.
  Token Next() {
    Token t;
    t.lineStart = pos == 0;
    while (pos < s.size()) {
      const char c = s[pos];
      if (c == '\n') {
        ++line;
        t.lineStart = true;
      } else if (c == '\r') {
        // A CR counts as a line break only when no LF follows. In a CRLF pair the LF does the
        // counting, so the pair adds one line, not two.
        if (pos + 1 >= s.size() || s[pos + 1] != '\n') ++line;
        t.lineStart = true;
      } else if (static_cast<unsigned char>(c) > ' ') {
        break;
      }
      ++pos;
    }
    // The line is stored after the blanks are skipped, so an error names the line the token stands
    // on and not the one where the search began.
    t.line = line;
    if (pos >= s.size()) return t;
    const char c = s[pos];
    switch (c) {
      case '{': t.kind = Tok::LBrace; break;
      case '}': t.kind = Tok::RBrace; break;
      case '(': t.kind = Tok::LParen; break;
      case ')': t.kind = Tok::RParen; break;
      case '[': t.kind = Tok::LBracket; break;
      case ']': t.kind = Tok::RBracket; break;
      default: break;
    }
    // A kind other than End means the switch found a bracket, which is one character long.
    if (t.kind != Tok::End) {
      t.text = s.substr(pos, 1);
      ++pos;
      return t;
    }
    if (c == '"') {
      // No escapes: Shift_JIS trail bytes may be '\', but never '"'.
      const std::size_t start = ++pos;
      while (pos < s.size() && s[pos] != '"' && s[pos] != '\n' && s[pos] != '\r') ++pos;
      // The search stops at a line break as well as at a quote, so a forgotten closing quote is
      // reported on its own line and does not swallow the text after it.
      if (pos >= s.size() || s[pos] != '"') {
        t.kind = Tok::Bad;
        return t;
      }
      t.kind = Tok::String;
      t.text = s.substr(start, pos - start);
      ++pos;
      return t;
    }
    // Here the character is neither blank nor punctuation, so the word has at least one character
    // and each call moves forward.
    const std::size_t start = pos;
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) > ' ' && !IsPunct(s[pos])) ++pos;
    t.kind = Tok::Word;
    t.text = s.substr(start, pos - start);
    return t;
  }

  // Runs Next on a copy, so pos and line of this lexer stay put and the same token is returned by
  // the following Next.
  Token Peek() {
    Lexer copy = *this;
    return copy.Next();
  }
};

// Judges by the first character only. Faces uses it to tell the corner count of the next face from
// another field of the current one.
bool LooksNumeric(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Holds a material as written, with defaults for fields the file leaves out. The has flags record
// whether a separate colour was given; without one, Build derives that colour from col.
struct MaterialText {
  std::array<float, 4> col{1, 1, 1, 1};
  float dif = 0.8f, amb = 0.6f, emi = 0.0f, spc = 0.0f, power = 5.0f;
  bool hasAmbCol = false, hasEmiCol = false, hasSpcCol = false;
  std::array<float, 3> ambCol{}, emiCol{}, spcCol{};
  bool vcol = false, dbls = false;
  std::string_view tex;  // raw bytes, converted once the code page is known
};

// Collects one object in file space. The corner arrays run in parallel, and face f owns the
// corners from faceStart[f] up to but excluding faceStart[f + 1]: a triangle followed by a quad
// gives faceStart {0, 3, 7}. Code that adds, reverses or copies corners must treat the three
// arrays alike.
struct ObjectText {
  int32_t line = 0;
  bool visible = true;
  float facet = 59.5f;  // degrees
  bool flat = false;    // shading 0
  int64_t mirror = 0;
  // A bit mask: 1 is x, 2 is y and 4 is z, so 5 mirrors about x and z.
  int64_t mirrorAxis = 1;
  std::vector<Float3> vertices;        // file space
  std::vector<uint32_t> faceStart{0};  // into the corner arrays; faces + 1 entries
  std::vector<uint32_t> corner;        // vertex index
  std::vector<std::array<float, 2>> cornerUv;
  std::vector<std::array<uint8_t, 4>> cornerColour;
  std::vector<int32_t> faceMaterial;  // -1: default
  std::vector<int32_t> faceLine;      // for the error of an unknown material
};

// Works in two passes. Run reads the chunks into materials_ and objects_, and Build converts them
// once the input is read. This lets a Material or CodePage chunk stand after the data that depends
// on it. The path, output and error string are held by reference and must outlive the parser.
class MqoParser {
 public:
  MqoParser(std::string_view bytes, const std::string& path, ModelData& out, std::string& error)
      : bytes_(bytes), path_(path), out_(out), error_(error) {}

  // Reads top-level chunks until the word Eof or the end of the bytes; either one is a valid end.
  // Nothing is written to the output before Build, so a syntax error leaves it as it was.
  bool Run() {
    if (!Header()) return false;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::End) break;
      if (t.kind == Tok::Bad) return Fail(t, "unterminated string");
      // SkipChunk stops at a line's first token, so the block of an unknown chunk whose '{' stands
      // on the next line arrives here as a token of its own.
      if (t.kind == Tok::LBrace) {
        if (!SkipBlock()) return false;
        continue;
      }
      if (t.kind != Tok::Word) return Fail(t, "unexpected '" + std::string(t.text) + "'");
      if (EqualsNoCase(t.text, "Eof")) break;
      if (EqualsNoCase(t.text, "CodePage")) {
        const Token value = lex_.Next();
        if (value.kind != Tok::Word) return Fail(value, "CodePage without a value");
        // A value other than these two spellings selects the Shift_JIS conversion in Text.
        utf8_ = EqualsNoCase(value.text, "utf8") || EqualsNoCase(value.text, "utf-8");
      } else if (EqualsNoCase(t.text, "Material")) {
        if (!Materials(t)) return false;
      } else if (EqualsNoCase(t.text, "Object")) {
        if (!Object(t)) return false;
      } else {
        if (!SkipChunk()) return false;
      }
    }
    return Build();
  }

 private:
  // Returns false so that a caller can set the message and give up in one return statement.
  bool Fail(const Token& at, const std::string& what) {
    error_ = "line " + std::to_string(at.line) + ": " + what;
    return false;
  }

  // Cannot wrap below zero, because pos stays within the input: Next stops at its end, and
  // BinaryVertices checks the size before it jumps.
  std::size_t BytesLeft() const { return bytes_.size() - lex_.pos; }

  bool Header() {
    std::string_view s = bytes_;
    // A UTF-8 byte order mark would otherwise stick to the first word, since its bytes are above
    // the blank range, and the signature test would fail.
    if (s.substr(0, 3) == "\xEF\xBB\xBF") lex_.pos = 3;
    Token first = lex_.Next();
    Token second = lex_.Next();
    if (first.kind != Tok::Word || second.kind != Tok::Word ||
        !EqualsNoCase(first.text, "Metasequoia") || !EqualsNoCase(second.text, "Document")) {
      error_ = "not a Metasequoia document";
      return false;
    }
    // All four tokens are read before the checks. In a short file the later ones are simply End
    // and fail the tests on their kind.
    const Token format = lex_.Next();
    const Token kind = lex_.Next();
    const Token ver = lex_.Next();
    const Token number = lex_.Next();
    if (format.kind != Tok::Word || !EqualsNoCase(format.text, "Format")) {
      return Fail(format, "missing Format line");
    }
    // Tested ahead of the general check, so a compressed file gets its own message.
    if (kind.kind == Tok::Word && EqualsNoCase(kind.text, "Compress")) {
      return Fail(kind, "compressed Metasequoia files are not supported");
    }
    if (kind.kind != Tok::Word || !EqualsNoCase(kind.text, "Text") || ver.kind != Tok::Word ||
        !EqualsNoCase(ver.text, "Ver") || number.kind != Tok::Word) {
      return Fail(kind, "unsupported Format line");
    }
    // The version is split at the dot and both halves are read as whole numbers: "1.10" gives
    // major 1 and minor 10. Major must be 1, while any minor from 0 up is accepted; "1" without a
    // dot is refused.
    const std::string_view v = number.text;
    const std::size_t dot = v.find('.');
    int64_t major = 0, minor = 0;
    if (dot == std::string_view::npos || !ToInt(v.substr(0, dot), major) ||
        !ToInt(v.substr(dot + 1), minor) || major != 1 || minor < 0) {
      return Fail(number, "unsupported version " + std::string(v));
    }
    return true;
  }

  // Skips the tokens of an unknown chunk: the rest of its line, or its braced block when one
  // opens on that line.
  bool SkipChunk() {
    for (;;) {
      // Looks before it takes: the first token of the next line belongs to the next chunk and must
      // stay in the lexer for the caller.
      const Token t = lex_.Peek();
      if (t.kind == Tok::End || t.lineStart) return true;
      lex_.Next();
      if (t.kind == Tok::Bad) return Fail(t, "unterminated string");
      if (t.kind == Tok::LBrace) return SkipBlock();
      if (t.kind == Tok::RBrace) return Fail(t, "unbalanced '}'");
    }
  }

  // After a '{': skips to its matching '}'.
  bool SkipBlock() {
    // Counts open braces, starting with the one the caller has already taken. Quoted strings come
    // as whole tokens, so a brace inside a name does not change the depth.
    int64_t depth = 1;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::End) return Fail(t, "missing '}' at end of file");
      if (t.kind == Tok::Bad) return Fail(t, "unterminated string");
      if (t.kind == Tok::LBrace) ++depth;
      if (t.kind == Tok::RBrace && --depth == 0) return true;
    }
  }

  // After a '(': skips to the matching ')' on the same field.
  bool SkipParens() {
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RParen) return true;
      // A brace cannot belong to a field, so it ends the search early and the error appears near
      // the missing ')' and not at the end of the file.
      if (t.kind == Tok::End || t.kind == Tok::Bad || t.kind == Tok::LBrace ||
          t.kind == Tok::RBrace) {
        return Fail(t, "missing ')'");
      }
    }
  }

  bool Expect(Tok kind, const char* what) {
    const Token t = lex_.Next();
    if (t.kind != kind) return Fail(t, std::string("expected ") + what);
    return true;
  }

  bool ReadInt(int64_t& value, const char* what) {
    const Token t = lex_.Next();
    if (t.kind != Tok::Word || !ToInt(t.text, value)) {
      return Fail(t, std::string("expected a whole number for ") + what);
    }
    return true;
  }

  bool ReadFloat(float& value, const char* what) {
    const Token t = lex_.Next();
    if (t.kind != Tok::Word || !ToFloat(t.text, value)) {
      return Fail(t, std::string("expected a number for ") + what);
    }
    return true;
  }

  // Reads `count` numbers and the closing ')'.
  bool ReadFloats(float* values, std::size_t count, const char* what) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!ReadFloat(values[i], what)) return false;
    }
    return Expect(Tok::RParen, "')'");
  }

  // A declared count: at least 0 and no more items than bytes left (each item takes one).
  bool ReadCount(int64_t& count, const char* what) {
    // Callers size arrays from this count, so the limit keeps a short file from asking for a huge
    // block. With 200 bytes left, a count of 200 passes and 201 is refused. The sign is tested
    // first, because the cast would turn a negative count into a very large one.
    if (!ReadInt(count, what)) return false;
    if (count < 0 || static_cast<uint64_t>(count) > BytesLeft()) {
      error_ = "line " + std::to_string(lex_.line) + ": " + what + " count " +
               std::to_string(count) + " does not fit the file";
      return false;
    }
    return true;
  }

  // Each entry is a quoted name followed by fields of the form key(values) in any order. The order
  // of entries matters, because faces refer to materials by position; the name itself is not kept.
  bool Materials(const Token& at) {
    if (!materials_.empty()) return Fail(at, "second Material chunk");
    int64_t count = 0;
    if (!ReadCount(count, "material") || !Expect(Tok::LBrace, "'{' after Material count")) {
      return false;
    }
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind != Tok::String) return Fail(t, "expected a material name");
      MaterialText m;
      for (;;) {
        // A token that is not a word ends the entry. It is only peeked at, so the outer loop can
        // read it as the next name, as the closing brace or as an error.
        t = lex_.Peek();
        if (t.kind != Tok::Word) break;
        lex_.Next();
        const std::string_view key = t.text;
        if (!Expect(Tok::LParen, "'(' after a material field")) return false;
        // Each branch puts its result here, so the check after the chain covers them all.
        bool ok = true;
        if (EqualsNoCase(key, "col")) {
          ok = ReadFloats(m.col.data(), 4, "col");
        } else if (EqualsNoCase(key, "dif")) {
          ok = ReadFloats(&m.dif, 1, "dif");
        } else if (EqualsNoCase(key, "amb")) {
          ok = ReadFloats(&m.amb, 1, "amb");
        } else if (EqualsNoCase(key, "emi")) {
          ok = ReadFloats(&m.emi, 1, "emi");
        } else if (EqualsNoCase(key, "spc")) {
          ok = ReadFloats(&m.spc, 1, "spc");
        } else if (EqualsNoCase(key, "power")) {
          ok = ReadFloats(&m.power, 1, "power");
        } else if (EqualsNoCase(key, "amb_col")) {
          ok = ReadFloats(m.ambCol.data(), 3, "amb_col");
          m.hasAmbCol = true;
        } else if (EqualsNoCase(key, "emi_col")) {
          ok = ReadFloats(m.emiCol.data(), 3, "emi_col");
          m.hasEmiCol = true;
        } else if (EqualsNoCase(key, "spc_col")) {
          ok = ReadFloats(m.spcCol.data(), 3, "spc_col");
          m.hasSpcCol = true;
        } else if (EqualsNoCase(key, "vcol") || EqualsNoCase(key, "dbls")) {
          int64_t flag = 0;
          ok = ReadInt(flag, "a material flag") && Expect(Tok::RParen, "')'");
          (EqualsNoCase(key, "vcol") ? m.vcol : m.dbls) = flag != 0;
        } else if (EqualsNoCase(key, "tex")) {
          const Token name = lex_.Next();
          if (name.kind != Tok::String) return Fail(name, "tex without a file name");
          m.tex = name.text;
          ok = Expect(Tok::RParen, "')'");
        } else {
          ok = SkipParens();  // shader, aplane, bump, proj_*, reflect, refract, ...
        }
        if (!ok) return false;
      }
      materials_.push_back(m);
    }
    // The declared count is compared with what was read, so a lost or extra entry fails here and
    // does not shift the material numbers used by faces.
    if (static_cast<int64_t>(materials_.size()) != count) {
      return Fail(at, "Material chunk declares " + std::to_string(count) + " materials but has " +
                          std::to_string(materials_.size()));
    }
    return true;
  }

  bool Vertices(ObjectText& object, const Token& at) {
    int64_t count = 0;
    if (!ReadCount(count, "vertex") || !Expect(Tok::LBrace, "'{' after vertex count")) {
      return false;
    }
    // A later vertex block replaces an earlier one. Object allows this only before the faces,
    // whose indices have been checked against the list as it then stood.
    object.vertices.clear();
    // A vertex takes at least six bytes of text, three digits each with a separator or brace after
    // it. With 600 bytes left at most 100 are reserved, whatever the count says; the vector can
    // still grow.
    object.vertices.reserve(
        std::min<std::size_t>(static_cast<std::size_t>(count), BytesLeft() / 6));
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      Float3 p{};
      for (int k = 0; k < 3; ++k) {
        // The first coordinate is the token already read to test for '}', so only the second and
        // third need another read.
        if (k > 0) t = lex_.Next();
        if (t.kind != Tok::Word || !ToFloat(t.text, p[static_cast<std::size_t>(k)])) {
          return Fail(t, "expected a vertex coordinate");
        }
      }
      object.vertices.push_back(p);
    }
    if (static_cast<int64_t>(object.vertices.size()) != count) {
      return Fail(at, "vertex block declares " + std::to_string(count) + " vertices but has " +
                          std::to_string(object.vertices.size()));
    }
    return true;
  }

  // BVertex N { Vector N [bytes] <bytes of little-endian float triples> }
  bool BinaryVertices(ObjectText& object, const Token& at) {
    int64_t count = 0;
    if (!ReadCount(count, "BVertex") || !Expect(Tok::LBrace, "'{' after BVertex count")) {
      return false;
    }
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::LBrace) {
        if (!SkipBlock()) return false;
        continue;
      }
      if (t.kind != Tok::Word) return Fail(t, "unexpected token in BVertex");
      if (!EqualsNoCase(t.text, "Vector")) continue;  // other attributes: skipped
      int64_t n = 0, size = 0;
      if (!ReadCount(n, "Vector") || !Expect(Tok::LBracket, "'['") ||
          !ReadCount(size, "Vector byte") || !Expect(Tok::RBracket, "']'")) {
        return false;
      }
      // Three floats of four bytes make 12 per vertex, so 100 vertices need a size of 1200. The
      // product cannot overflow, as ReadCount has limited n to the bytes left.
      if (n != count || size != n * 12) return Fail(t, "BVertex Vector size mismatch");
      // The raw data starts after the rest of the line.
      std::size_t p = lex_.pos;
      while (p < bytes_.size() && (bytes_[p] == ' ' || bytes_[p] == '\t')) ++p;
      // At most one line break is skipped: CR, LF or the pair. Further bytes of these values would
      // already be vertex data.
      if (p < bytes_.size() && bytes_[p] == '\r') ++p;
      if (p < bytes_.size() && bytes_[p] == '\n') ++p;
      // Checked before the resize and the copy. From here on, each read of i * 12 + k * 4 lies
      // within the input.
      if (bytes_.size() - p < static_cast<std::size_t>(size)) {
        return Fail(t, "BVertex data cut off");
      }
      object.vertices.resize(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < object.vertices.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
          const auto* b =
              reinterpret_cast<const unsigned char*>(bytes_.data() + p + i * 12 + k * 4);
          // Putting the value together by shifts gives the same result on any byte order: the
          // bytes 00 00 80 3F become 0x3F800000, which is 1.0.
          const uint32_t bits =
              uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
          float f;
          static_assert(sizeof f == sizeof bits);
          // Copying the bits avoids reading an integer through a float pointer, which the language
          // does not allow.
          std::memcpy(&f, &bits, sizeof f);
          // One NaN or infinity would spread through the face normals into the normals of
          // neighbouring corners.
          if (!std::isfinite(f)) return Fail(t, "BVertex coordinate is not a number");
          object.vertices[i][k] = f;
        }
      }
      // Moves the lexer behind the raw data, where any byte could pass for a quote or a brace.
      lex_.pos = p + static_cast<std::size_t>(size);
    }
    if (static_cast<int64_t>(object.vertices.size()) != count) {
      return Fail(at, "BVertex declares " + std::to_string(count) + " vertices but has " +
                          std::to_string(object.vertices.size()));
    }
    return true;
  }

  // Reads faces of the form "3 V(0 1 2) M(0) UV(...)". The vertices must have been read before,
  // since each index is checked against them here.
  bool Faces(ObjectText& object, const Token& at) {
    int64_t count = 0;
    if (!ReadCount(count, "face") || !Expect(Tok::LBrace, "'{' after face count")) return false;
    int64_t faces = 0;
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      int64_t n = 0;
      // The corner count is limited by the bytes left before three arrays are resized with it.
      if (t.kind != Tok::Word || !ToInt(t.text, n) || n < 0 ||
          static_cast<uint64_t>(n) > BytesLeft()) {
        return Fail(t, "expected the vertex count of a face");
      }
      ++faces;
      const std::size_t corners = static_cast<std::size_t>(n);
      const std::size_t first = object.corner.size();
      bool hasV = false;
      int32_t material = -1;
      // All corners are created up front with defaults, UV zero and opaque white. The fields can
      // then come in any order, or be absent, and the three arrays still have equal length.
      object.corner.resize(first + corners, 0);
      object.cornerUv.resize(first + corners, {0, 0});
      object.cornerColour.resize(first + corners, {255, 255, 255, 255});
      for (;;) {
        t = lex_.Peek();
        // A number here is the corner count of the next face: in "3 V(0 1 2) 4 V(3 4 5 6)" the 4
        // ends the first face. It is only peeked at, so the outer loop reads it again.
        if (t.kind != Tok::Word || LooksNumeric(t.text)) break;
        lex_.Next();
        const std::string_view key = t.text;
        if (!Expect(Tok::LParen, "'(' after a face field")) return false;
        if (EqualsNoCase(key, "V")) {
          for (std::size_t i = 0; i < corners; ++i) {
            int64_t index = 0;
            if (!ReadInt(index, "a face vertex")) return false;
            if (index < 0 || index >= static_cast<int64_t>(object.vertices.size())) {
              return Fail(t, "face vertex index " + std::to_string(index) + " out of range");
            }
            object.corner[first + i] = static_cast<uint32_t>(index);
          }
          if (!Expect(Tok::RParen, "')' after the face's vertices")) return false;
          hasV = true;
        } else if (EqualsNoCase(key, "M")) {
          int64_t index = 0;
          if (!ReadInt(index, "a face material") || !Expect(Tok::RParen, "')'")) return false;
          // Only the range of the type is checked here, with -1 standing for no material. Whether
          // the material exists is tested in EmitObject, because the Material chunk may come after
          // this object.
          if (index < -1 || index > std::numeric_limits<int32_t>::max()) {
            return Fail(t, "face material " + std::to_string(index) + " out of range");
          }
          material = static_cast<int32_t>(index);
        } else if (EqualsNoCase(key, "UV")) {
          for (std::size_t i = 0; i < corners; ++i) {
            if (!ReadFloat(object.cornerUv[first + i][0], "UV") ||
                !ReadFloat(object.cornerUv[first + i][1], "UV")) {
              return false;
            }
          }
          if (!Expect(Tok::RParen, "')' after the face's UVs")) return false;
        } else if (EqualsNoCase(key, "COL")) {
          // 0xAABBGGRR: red in the low byte.
          for (std::size_t i = 0; i < corners; ++i) {
            int64_t c = 0;
            if (!ReadInt(c, "COL")) return false;
            // The cast keeps the low 32 bits. 4278190335 is 0xFF0000FF and gives red 255, green 0,
            // blue 0 and alpha 255.
            const auto u = static_cast<uint32_t>(c);
            object.cornerColour[first + i] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                              static_cast<uint8_t>(u >> 16),
                                              static_cast<uint8_t>(u >> 24)};
          }
          if (!Expect(Tok::RParen, "')' after the face's colours")) return false;
        } else if (!SkipParens()) {
          return false;
        }
      }
      // Without V the corners would keep their default index 0, which need not even exist. A face
      // of zero corners has nothing to list and is let through.
      if (!hasV && n > 0) return Fail(t, "face without V(...)");
      object.faceStart.push_back(static_cast<uint32_t>(object.corner.size()));
      object.faceMaterial.push_back(material);
      object.faceLine.push_back(t.line);
    }
    if (faces != count) {
      return Fail(at, "face block declares " + std::to_string(count) + " faces but has " +
                          std::to_string(faces));
    }
    // Mirroring about three axes makes eight times as many corners, and their positions must still
    // fit in uint32_t.
    if (object.corner.size() > std::numeric_limits<uint32_t>::max() / 8) {
      return Fail(at, "too many face corners");
    }
    return true;
  }

  // Gathers the settings and geometry of one object. Settings such as mirror or facet may stand
  // before or after the faces, because they are applied only when EmitObject runs.
  bool Object(const Token& at) {
    const Token name = lex_.Next();
    if (name.kind != Tok::String) return Fail(name, "Object without a name");
    if (!Expect(Tok::LBrace, "'{' after the Object name")) return false;
    ObjectText object;
    object.line = at.line;
    bool haveFaces = false;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::LBrace) {
        if (!SkipBlock()) return false;
        continue;
      }
      if (t.kind == Tok::End) return Fail(t, "Object not closed");
      if (t.kind != Tok::Word) return Fail(t, "unexpected token in Object");
      int64_t value = 0;
      if (EqualsNoCase(t.text, "vertex")) {
        // Face indices were checked against the present vertices. Replacing those by a shorter
        // list would leave indices pointing past its end.
        if (haveFaces) return Fail(t, "vertex block after the faces");
        if (!Vertices(object, t)) return false;
      } else if (EqualsNoCase(t.text, "BVertex")) {
        if (haveFaces) return Fail(t, "BVertex block after the faces");
        if (!BinaryVertices(object, t)) return false;
      } else if (EqualsNoCase(t.text, "face")) {
        if (haveFaces) return Fail(t, "second face block");
        if (!Faces(object, t)) return false;
        haveFaces = true;
      } else if (EqualsNoCase(t.text, "visible")) {
        if (!ReadInt(value, "visible")) return false;
        object.visible = value != 0;
      } else if (EqualsNoCase(t.text, "shading")) {
        if (!ReadInt(value, "shading")) return false;
        object.flat = value == 0;
      } else if (EqualsNoCase(t.text, "facet")) {
        if (!ReadFloat(object.facet, "facet")) return false;
      } else if (EqualsNoCase(t.text, "mirror")) {
        if (!ReadInt(object.mirror, "mirror")) return false;
      } else if (EqualsNoCase(t.text, "mirror_axis")) {
        if (!ReadInt(object.mirrorAxis, "mirror_axis")) return false;
      } else if (!SkipChunk()) {
        return false;
      }
    }
    objects_.push_back(std::move(object));
    return true;
  }

  // Metasequoia mirrors about the object's own axis planes; each axis doubles the object.
  static void ExpandMirror(ObjectText& o) {
    if (o.mirror == 0) return;
    for (int axis = 0; axis < 3; ++axis) {
      // Each selected axis also copies what the axes before it produced, so mask 5 gives four
      // copies and mask 7 gives eight.
      if ((o.mirrorAxis & (int64_t{1} << axis)) == 0) continue;
      // The old vertex count is both the end of the loop and the offset of the copies. It must be
      // taken before the loop, which makes the list grow.
      const auto base = static_cast<uint32_t>(o.vertices.size());
      for (uint32_t i = 0; i < base; ++i) {
        Float3 p = o.vertices[i];
        p[static_cast<std::size_t>(axis)] = -p[static_cast<std::size_t>(axis)];
        o.vertices.push_back(p);
      }
      const std::size_t faces = o.faceMaterial.size();
      for (std::size_t f = 0; f < faces; ++f) {
        // A mirror image runs the other way round: reverse the corners.
        for (uint32_t c = o.faceStart[f + 1]; c-- > o.faceStart[f];) {
          // With base 4 the face 0 1 2 becomes 6 5 4. The copies share no vertices with the
          // originals, not even on the mirror plane, so shading is not smoothed across the seam.
          o.corner.push_back(o.corner[c] + base);
          o.cornerUv.push_back(o.cornerUv[c]);
          o.cornerColour.push_back(o.cornerColour[c]);
        }
        o.faceStart.push_back(static_cast<uint32_t>(o.corner.size()));
        o.faceMaterial.push_back(o.faceMaterial[f]);
        o.faceLine.push_back(o.faceLine[f]);
      }
    }
  }

  // Called from Build, when the code page is known wherever its chunk stood in the file.
  std::string Text(std::string_view raw) const {
    return utf8_ ? std::string(raw) : ShiftJisToUtf8(raw);
  }

  // Turns one object into triangles in stages: mirror, change handedness, face normals, faces per
  // vertex, then corner normals and triangles. It alters the object in place, so it must run only
  // once for each.
  bool EmitObject(ObjectText& o, MeshAssembly& assembly) {
    if (o.corner.size() > kMaxCorners) {
      error_ = "line " + std::to_string(o.line) + ": object too large";
      return false;
    }
    // Comes before the faces are counted, so that the mirrored ones get normals and triangles too.
    ExpandMirror(o);
    // Into the left-handed world: z negated here, the corner order reversed below.
    for (Float3& p : o.vertices) p[2] = -p[2];
    const std::size_t faces = o.faceMaterial.size();
    for (std::size_t f = 0; f < faces; ++f) {
      const auto b = static_cast<std::ptrdiff_t>(o.faceStart[f]);
      const auto e = static_cast<std::ptrdiff_t>(o.faceStart[f + 1]);
      // UVs and colours are reversed along with the indices, so each corner keeps its own values.
      std::reverse(o.corner.begin() + b, o.corner.begin() + e);
      std::reverse(o.cornerUv.begin() + b, o.cornerUv.begin() + e);
      std::reverse(o.cornerColour.begin() + b, o.cornerColour.begin() + e);
    }
    // Face normals, and which faces meet at each vertex (for smoothing).
    std::vector<Float3> faceNormal(faces);
    std::vector<Float3> points;
    for (std::size_t f = 0; f < faces; ++f) {
      points.clear();
      for (uint32_t c = o.faceStart[f]; c < o.faceStart[f + 1]; ++c) {
        points.push_back(o.vertices[o.corner[c]]);
      }
      faceNormal[f] = PolygonNormal(points.data(), points.size());
    }
    // Packs the face lists of all vertices into one array. Counts go in one place late, so the
    // running sum turns them into starts: vertices with 2, 1 and 3 faces give {0, 2, 1, 3} and
    // then {0, 2, 3, 6}. Vertex 1 then owns entry 2 alone.
    std::vector<uint32_t> adjacencyStart(o.vertices.size() + 1, 0);
    for (uint32_t v : o.corner) ++adjacencyStart[v + 1];
    for (std::size_t i = 1; i < adjacencyStart.size(); ++i) {
      adjacencyStart[i] += adjacencyStart[i - 1];
    }
    std::vector<uint32_t> adjacency(o.corner.size());
    {
      // A second copy of the starts serves as the next free slot of each vertex, because
      // adjacencyStart itself is still needed for the lookups below.
      std::vector<uint32_t> fill(adjacencyStart.begin(), adjacencyStart.end() - 1);
      for (std::size_t f = 0; f < faces; ++f) {
        for (uint32_t c = o.faceStart[f]; c < o.faceStart[f + 1]; ++c) {
          adjacency[fill[o.corner[c]]++] = static_cast<uint32_t>(f);
        }
      }
    }
    const float facet = std::clamp(o.facet, 0.0f, 180.0f);
    // Two normals are compared through their cosine: the default 59.5 degrees gives about 0.51.
    // Flat shading uses 2, which no cosine reaches, and the test against 1 below then skips the
    // smoothing.
    const float cosFacet = o.flat ? 2.0f : std::cos(facet * 3.14159265f / 180.0f);

    std::vector<uint32_t> triangles;
    std::vector<Vertex> cornerVertex;
    for (std::size_t f = 0; f < faces; ++f) {
      const uint32_t first = o.faceStart[f];
      const std::size_t n = o.faceStart[f + 1] - first;
      if (n < 3) continue;  // points and lines are drawn nowhere
      const int32_t material = o.faceMaterial[f];
      // The first point where all materials are known. A face with material -1 passes and is
      // handed on with that number.
      if (material >= static_cast<int32_t>(materials_.size())) {
        error_ = "line " + std::to_string(o.faceLine[f]) + ": face material " +
                 std::to_string(material) + " out of range";
        return false;
      }
      const Float3 nf = faceNormal[f];
      cornerVertex.resize(n);
      points.clear();
      for (std::size_t i = 0; i < n; ++i) {
        const uint32_t v = o.corner[first + i];
        points.push_back(o.vertices[v]);
        // The face's own normal stands unless the smoothing below finds a usable sum.
        Float3 normal = nf;
        const uint32_t a0 = adjacencyStart[v], a1 = adjacencyStart[v + 1];
        // Smooth over the faces within the facet angle; very busy vertices stay flat so a
        // hostile file cannot make this quadratic.
        if (cosFacet <= 1.0f && a1 - a0 <= kMaxSmoothFaces) {
          double sum[3] = {0, 0, 0};
          for (uint32_t a = a0; a < a1; ++a) {
            const Float3& ng = faceNormal[adjacency[a]];
            // The small slack lets faces in one plane still count as equal at a facet angle of 0,
            // where rounding may give 0.9999995 instead of 1.
            if (nf[0] * ng[0] + nf[1] * ng[1] + nf[2] * ng[2] >= cosFacet - 1e-6f) {
              sum[0] += ng[0];
              sum[1] += ng[1];
              sum[2] += ng[2];
            }
          }
          const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
          // Opposite normals can cancel out at a wide facet angle. Dividing by a length near zero
          // would give a meaningless direction, so the face normal is kept.
          if (len > 1e-12) {
            normal = {static_cast<float>(sum[0] / len), static_cast<float>(sum[1] / len),
                      static_cast<float>(sum[2] / len)};
          }
        }
        // A face without area can have a zero normal; it gets the up direction so that each vertex
        // carries a usable one.
        if (normal == Float3{0, 0, 0}) normal = {0, 1, 0};
        Vertex& vertex = cornerVertex[i];
        vertex.position = o.vertices[v];
        vertex.normal = normal;
        vertex.uv = o.cornerUv[first + i];
        vertex.colour = o.cornerColour[first + i];
      }
      triangles.clear();
      // The resulting indices count from the face's first corner, not from the start of the
      // object. They fit cornerVertex because it was filled in the same order as points.
      TriangulatePolygon(points.data(), n, triangles);
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (!AddMeshTriangle(assembly, material, cornerVertex[triangles[t]],
                             cornerVertex[triangles[t + 1]], cornerVertex[triangles[t + 2]])) {
          error_ = "model too large";
          return false;
        }
      }
    }
    return true;
  }

  bool Build() {
    // Clears what the caller's object held before. If an object fails further down, the output
    // stays partly filled, so it is to be used only when the result is true.
    out_ = ModelData{};
    out_.path = path_;
    for (const MaterialText& m : materials_) {
      Material material;
      // Multiplies a colour by its strength and limits it to 0 to 1. With col 0.5 and dif 0.8 the
      // diffuse value is 0.4. The field's own colour replaces col when the file gave one.
      const auto scaled = [&](bool has, const std::array<float, 3>& own, float k) {
        const std::array<float, 3> base =
            has ? own : std::array<float, 3>{m.col[0], m.col[1], m.col[2]};
        return std::array<float, 3>{std::clamp(base[0] * k, 0.0f, 1.0f),
                                    std::clamp(base[1] * k, 0.0f, 1.0f),
                                    std::clamp(base[2] * k, 0.0f, 1.0f)};
      };
      const auto diffuse = scaled(false, {}, m.dif);
      // Alpha is taken from col directly, so a low dif darkens the material without making it more
      // transparent.
      material.diffuse = {diffuse[0], diffuse[1], diffuse[2], std::clamp(m.col[3], 0.0f, 1.0f)};
      material.ambient = scaled(m.hasAmbCol, m.ambCol, m.amb);
      material.emissive = scaled(m.hasEmiCol, m.emiCol, m.emi);
      material.specular = scaled(m.hasSpcCol, m.spcCol, m.spc);
      material.power = std::max(0.0f, m.power);
      material.vertexColours = m.vcol;
      material.doubleSided = m.dbls;
      // A texture outside the model's folder is refused: the material stays untextured.
      if (!m.tex.empty()) material.texture = ResolveBeside(path_, Text(m.tex));
      // Added in file order, so a face's material number is also the index in this list.
      out_.materials.push_back(std::move(material));
    }
    // Shared by all objects, so the visible ones end up together in a single mesh.
    MeshAssembly assembly;
    for (ObjectText& object : objects_) {
      // Hidden objects add no triangles, and a wrong material number in one of them raises no
      // error.
      if (!object.visible) continue;
      if (!EmitObject(object, assembly)) return false;
      object = ObjectText{};  // release as we go
    }
    if (!assembly.mesh.vertices.empty()) out_.meshes.push_back(FinishMesh(assembly, -1));
    // Runs last, when the mesh is in place.
    ComputeBounds(out_);
    return true;
  }

  // One sixteenth of the range leaves room for the eightfold growth by mirroring: 268435455
  // corners become at most 2147483640.
  static constexpr std::size_t kMaxCorners = std::numeric_limits<uint32_t>::max() / 16;
  // Each corner looks at all faces of its vertex, so n faces meeting in a point cost n * n tests.
  // The cap holds that to 4096 for one vertex.
  static constexpr uint32_t kMaxSmoothFaces = 64;

  std::string_view bytes_;
  const std::string& path_;
  ModelData& out_;
  std::string& error_;
  // Members are initialised in the order they are declared, so this must stay below bytes_.
  Lexer lex_{bytes_};
  bool utf8_ = false;
  std::vector<MaterialText> materials_;
  std::vector<ObjectText> objects_;
};

}  // namespace

// The parser lives only for this call, and its views into the bytes go with it.
bool ParseMqo(std::string_view bytes, const std::string& path, ModelData& out, std::string& error) {
  MqoParser parser(bytes, path, out, error);
  return parser.Run();
}

}  // namespace gamelib
