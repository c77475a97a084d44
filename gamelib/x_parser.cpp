// DirectX text model parser (see x_parser.h for the subset and the conventions).
// Commas and semicolons only separate values, so they are read as white space; the shape of
// each block comes from its counts, which are checked against the data that follows.
#include "x_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "mesh_builder.h"
#include "text_numbers.h"

namespace gamelib {
namespace {

// Bad marks a quoted or angle-bracketed text that is still open when its line or the file ends.
// Numbers have no kind of their own: they arrive as Word, and ReadInt or ReadFloat converts them
// where a number is expected.
enum class Tok { End, Bad, Word, String, LBrace, RBrace, Guid };

// The text is a view into the parsed bytes, without quotes or angle brackets, so it must not
// outlive them; names the model keeps are copied into strings. It stays empty for End and Bad.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;
  int32_t line = 1;
};

struct Lexer {
  std::string_view s;
  std::size_t pos = 0;
  int32_t line = 1;

  static bool Separator(char c) {
    // The cast matters where char is signed: Shift-JIS bytes from 0x80 up would be negative,
    // compare below ' ' and split a name. Control characters, NUL included, count as white space.
    return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == ';';
  }

  Token Next() {
    for (;;) {
      while (pos < s.size() && Separator(s[pos])) {
        // A line ends at '\n' or at a '\r' without '\n' after it, so "\r\n" counts once and files
        // with lone '\r' still report useful line numbers.
        if (s[pos] == '\n' || (s[pos] == '\r' && (pos + 1 >= s.size() || s[pos + 1] != '\n'))) {
          ++line;
        }
        ++pos;
      }
      // Comments are recognised only where a token could begin, so "a#b" stays one word. Skipping
      // stops in front of the line break, which the separator loop then counts on the next round;
      // the outer loop also takes several comment lines in a row.
      const bool comment =
          pos < s.size() &&
          (s[pos] == '#' || (s[pos] == '/' && pos + 1 < s.size() && s[pos + 1] == '/'));
      if (!comment) break;
      while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
    }
    Token t;
    t.line = line;
    if (pos >= s.size()) return t;
    const char c = s[pos];
    if (c == '{' || c == '}') {
      t.kind = c == '{' ? Tok::LBrace : Tok::RBrace;
      t.text = s.substr(pos++, 1);
      return t;
    }
    if (c == '"' || c == '<') {
      const char close = c == '"' ? '"' : '>';
      const std::size_t start = ++pos;
      while (pos < s.size() && s[pos] != close && s[pos] != '\n' && s[pos] != '\r') ++pos;
      // A string must close on its own line, so a forgotten quote is reported there instead of
      // swallowing the blocks that follow. Braces inside a closed string are part of its text and
      // never reach the depth count of SkipBlock.
      if (pos >= s.size() || s[pos] != close) {
        t.kind = Tok::Bad;
        return t;
      }
      t.kind = c == '"' ? Tok::String : Tok::Guid;
      t.text = s.substr(start, pos - start);
      ++pos;
      return t;
    }
    // The character here is no separator, brace, quote or '<', so the loop takes at least one and
    // a word is never empty. A word needs no white space after it: "Frame{" gives a Word and then
    // an LBrace.
    const std::size_t start = pos;
    while (pos < s.size() && !Separator(s[pos]) && s[pos] != '{' && s[pos] != '}' &&
           s[pos] != '"' && s[pos] != '<') {
      ++pos;
    }
    t.kind = Tok::Word;
    t.text = s.substr(start, pos - start);
    return t;
  }

  Token Peek() {
    Lexer copy = *this;
    return copy.Next();
  }
};

// A Mesh block as the file gives it, before triangulation. The polygons lie end to end in corner,
// and face f owns the entries from faceStart[f] up to, not including, faceStart[f + 1]: a triangle
// followed by a quad gives {0, 3, 7}. Optional arrays stay empty when their block is absent, which
// is what BuildMesh tests for.
struct MeshText {
  int32_t frame = -1;
  int32_t line = 0;
  std::vector<Float3> positions;
  std::vector<uint32_t> faceStart{0};
  std::vector<uint32_t> corner;
  std::vector<Float3> normals;
  std::vector<uint32_t> normalCorner;          // per corner, when MeshNormals is given
  std::vector<std::array<float, 2>> uv;        // per vertex
  std::vector<std::array<uint8_t, 4>> colour;  // per vertex
  std::vector<int32_t> faceMaterial;           // model material index, -1 default
};

// Keys in time order, equal times kept in file order. (Not std::stable_sort: libstdc++ 12's
// temporary buffer trips AddressSanitizer's new/free check.)
template <typename Key>
void SortByTime(std::vector<Key>& keys) {
  const auto earlier = [](const Key& a, const Key& b) { return a.time < b.time; };
  if (std::is_sorted(keys.begin(), keys.end(), earlier)) return;
  // Positions are sorted instead of keys, and the lower position wins a tie, so an unstable sort
  // still gives one fixed result: times 5, 0, 5 give the order 1, 0, 2.
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return keys[a].time < keys[b].time || (keys[a].time == keys[b].time && a < b);
  });
  std::vector<Key> sorted;
  sorted.reserve(keys.size());
  for (std::size_t i : order) sorted.push_back(keys[i]);
  keys = std::move(sorted);
}

// An Animation may come before the Frame it names, so the name is kept as text and turned into a
// frame index in Finish, when all frames are known.
struct PendingTrack {
  std::string frameName;
  int32_t line = 0;
  AnimationTrack track;
};

// A recursive descent parser over one Lexer. The methods for single blocks are called with the
// keyword already read and consume everything up to and including the closing brace; MaterialBody
// starts one step later, after the '{'. A false result means error_ is set and has to be passed
// straight up, since nothing resynchronises the lexer. Meshes and animation tracks are only
// collected on the way, and Finish turns them into model data.
class XParser {
 public:
  XParser(std::string_view bytes, const std::string& path, ModelData& out, std::string& error)
      : bytes_(bytes), path_(path), out_(out), error_(error) {}

  bool Run() {
    // The output is reset first and filled during the parse, so after a failure it holds whatever
    // was read up to there; only a true result makes it usable.
    out_ = ModelData{};
    out_.path = path_;
    if (!Header()) return false;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::End) break;
      if (!TopLevel(t)) return false;
    }
    return Finish();
  }

 private:
  // Reports the line of the given token, which may lie before the lexer when more has been read
  // since, as with a malformed {Name}. FailHere uses the lexer's current line, for values that
  // were read well but do not fit.
  bool Fail(const Token& at, const std::string& what) {
    error_ = "line " + std::to_string(at.line) + ": " + what;
    return false;
  }
  bool FailHere(const std::string& what) {
    error_ = "line " + std::to_string(lex_.line) + ": " + what;
    return false;
  }

  // Cannot wrap around: Header makes sure there are 16 bytes before it moves pos there, and the
  // lexer never moves pos past the end.
  std::size_t BytesLeft() const { return bytes_.size() - lex_.pos; }

  bool Header() {
    if (bytes_.size() < 16 || bytes_.substr(0, 4) != "xof ") {
      error_ = "not a DirectX .x file";
      return false;
    }
    // The header has fixed columns: "xof 0303txt 0032" is the magic, major version 03, minor
    // version 03, the format and the float size. The minor version is not checked, and the float
    // size only has to be a known one, because numbers written as text are read the same way for
    // both.
    const std::string_view format = bytes_.substr(8, 4), floats = bytes_.substr(12, 4);
    if (format == "bin ") {
      error_ = "binary .x files are not supported (only text)";
      return false;
    }
    if (format == "tzip" || format == "bzip") {
      error_ = "compressed .x files are not supported (only text)";
      return false;
    }
    if (format != "txt " || bytes_.substr(4, 2) != "03" || (floats != "0032" && floats != "0064")) {
      error_ = "unsupported .x header " + std::string(bytes_.substr(0, 16));
      return false;
    }
    lex_.pos = 16;
    return true;
  }

  // After the block's keyword: an optional name and GUID, then '{'. `name` gets the name.
  bool Open(std::string_view& name) {
    name = {};
    // Three tokens are enough for the longest usual form, name, GUID and '{'. A word counts as the
    // name only in first place, so two words before the brace are an error.
    for (int i = 0; i < 3; ++i) {
      const Token t = lex_.Next();
      if (t.kind == Tok::LBrace) return true;
      if (t.kind == Tok::Word && i == 0) {
        name = t.text;
      } else if (t.kind != Tok::Guid) {
        return Fail(t, "expected '{'");
      }
    }
    return FailHere("expected '{'");
  }

  // After a '{': to its matching '}'.
  bool SkipBlock() {
    // The caller has read the opening brace, so the count starts at 1. Counting instead of
    // recursing lets nesting of any depth be skipped without using stack.
    int64_t depth = 1;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::End) return Fail(t, "missing '}' at end of file");
      if (t.kind == Tok::Bad) return Fail(t, "unterminated string");
      if (t.kind == Tok::LBrace) ++depth;
      if (t.kind == Tok::RBrace && --depth == 0) return true;
    }
  }

  bool SkipObject() {
    std::string_view name;
    return Open(name) && SkipBlock();
  }

  // The next member of a block, nameless inline blocks skipped: its word, or an empty word at
  // the block's closing brace (word tokens are never empty). false after an error.
  bool NextMember(std::string_view& word, const char* block) {
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RBrace) {
        word = {};
        return true;
      }
      if (t.kind == Tok::LBrace) {
        if (!SkipBlock()) return false;
        continue;
      }
      if (t.kind != Tok::Word) return Fail(t, std::string(block) + " not closed");
      word = t.text;
      return true;
    }
  }

  bool Close(const char* what) {
    const Token t = lex_.Next();
    if (t.kind != Tok::RBrace) return Fail(t, std::string("expected '}' to close ") + what);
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

  bool ReadFloats(float* values, std::size_t count, const char* what) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!ReadFloat(values[i], what)) return false;
    }
    return true;
  }

  // A count of items that each take at least `minBytes` bytes of what is left.
  bool ReadCount(std::size_t& count, const char* what, std::size_t minBytes = 1) {
    int64_t value = 0;
    if (!ReadInt(value, what)) return false;
    // Checked before anything is allocated, so a count cannot ask for far more memory than the
    // file could fill: with 600 bytes left and 6 per item, 100 is accepted and 101 refused. The
    // sign is tested first because the cast would turn -1 into a huge number.
    if (value < 0 || static_cast<uint64_t>(value) > BytesLeft() / minBytes) {
      return FailHere(std::string(what) + " count " + std::to_string(value) +
                      " does not fit the file");
    }
    count = static_cast<std::size_t>(value);
    return true;
  }

  bool ReadIndex(uint32_t& index, std::size_t limit, const char* what) {
    int64_t value = 0;
    if (!ReadInt(value, what)) return false;
    // With a limit of 0 every index is refused, so callers can use an accepted index on the array
    // the limit came from without another check.
    if (value < 0 || static_cast<uint64_t>(value) >= limit) {
      return FailHere(std::string(what) + " " + std::to_string(value) + " out of range");
    }
    index = static_cast<uint32_t>(value);
    return true;
  }

  bool TopLevel(const Token& t) {
    if (t.kind == Tok::LBrace) return SkipBlock();  // a stray reference
    if (t.kind != Tok::Word) return Fail(t, "unexpected '" + std::string(t.text) + "'");
    if (t.text == "template") {
      // Templates describe block layouts, but the layouts used here are fixed in the code, so the
      // body is skipped.
      const Token name = lex_.Next();
      if (name.kind != Tok::Word || lex_.Next().kind != Tok::LBrace) {
        return Fail(name, "malformed template");
      }
      return SkipBlock();
    }
    if (t.text == "Frame") return FrameBlock(-1, 1);
    if (t.text == "Mesh") return MeshBlock(-1);
    if (t.text == "Material") {
      std::string_view name;
      if (!Open(name)) return false;
      Material m;
      if (!MaterialBody(m)) return false;
      // The index is the size before push_back, where the material will land. A repeated name
      // overwrites the entry, so later references get the newer material while meshes already read
      // keep the older one.
      named_[std::string(name)] = static_cast<int32_t>(out_.materials.size());
      out_.materials.push_back(std::move(m));
      return true;
    }
    if (t.text == "AnimTicksPerSecond") {
      std::string_view name;
      int64_t ticks = 0;
      // The value has to be a valid whole number but is not stored; key times and set lengths stay
      // in the file's own ticks.
      return Open(name) && ReadInt(ticks, "AnimTicksPerSecond") && Close("AnimTicksPerSecond");
    }
    if (t.text == "AnimationSet") return AnimationSetBlock();
    return SkipObject();  // Header and anything else
  }

  bool FrameBlock(int32_t parent, int depth) {
    // FrameBlock calls itself for child frames, so the limit bounds the stack a deeply nested file
    // can use.
    if (depth > kMaxFrameDepth) return FailHere("Frames nested too deeply");
    std::string_view name;
    if (!Open(name)) return false;
    const auto index = static_cast<int32_t>(out_.frames.size());
    Frame frame;
    frame.name = std::string(name);
    frame.parent = parent;
    // Added before its members are read, so a parent always has a lower index than its children,
    // and MeshBlock and nested frames can be given this index at once.
    out_.frames.push_back(std::move(frame));
    for (;;) {
      std::string_view member;
      if (!NextMember(member, "Frame")) return false;
      if (member.empty()) return true;
      bool ok;
      if (member == "FrameTransformMatrix") {
        std::string_view unused;
        Mat4 m;
        ok = Open(unused) && ReadFloats(m.m.data(), 16, "FrameTransformMatrix") &&
             Close("FrameTransformMatrix");
        // Looked up by index again because nested frames append to the vector and may move its
        // elements; a reference kept from before the loop would dangle. The 16 values are stored
        // in file order.
        out_.frames[static_cast<std::size_t>(index)].local = m;
      } else if (member == "Frame") {
        ok = FrameBlock(index, depth + 1);
      } else if (member == "Mesh") {
        ok = MeshBlock(index);
      } else {
        ok = SkipObject();
      }
      if (!ok) return false;
    }
  }

  bool MaterialBody(Material& m) {
    std::array<float, 4> face{};
    std::array<float, 3> specular{}, emissive{};
    if (!ReadFloats(face.data(), 4, "faceColor") || !ReadFloat(m.power, "power") ||
        !ReadFloats(specular.data(), 3, "specularColor") ||
        !ReadFloats(emissive.data(), 3, "emissiveColor")) {
      return false;
    }
    // Clamped before the copy, so diffuse and ambient both get values from 0 to 1.
    for (float& c : face) c = std::clamp(c, 0.0f, 1.0f);
    m.diffuse = face;
    m.ambient = {face[0], face[1], face[2]};  // .x has no ambient colour of its own
    for (int i = 0; i < 3; ++i) {
      m.specular[static_cast<std::size_t>(i)] =
          std::clamp(specular[static_cast<std::size_t>(i)], 0.0f, 1.0f);
      m.emissive[static_cast<std::size_t>(i)] =
          std::clamp(emissive[static_cast<std::size_t>(i)], 0.0f, 1.0f);
    }
    m.power = std::max(0.0f, m.power);
    for (;;) {
      std::string_view member;
      if (!NextMember(member, "Material")) return false;
      if (member.empty()) return true;
      if (member == "TextureFilename" || member == "TextureFileName") {
        std::string_view unused;
        if (!Open(unused)) return false;
        const Token name = lex_.Next();
        if (name.kind != Tok::String) return Fail(name, "TextureFilename without a string");
        // A name that leaves the model's folder is refused: the material stays untextured.
        m.texture = ResolveBeside(path_, ShiftJisToUtf8(name.text));
        if (!Close("TextureFilename")) return false;
      } else if (!SkipObject()) {
        return false;
      }
    }
  }

  bool MeshBlock(int32_t frame) {
    std::string_view name;
    if (!Open(name)) return false;
    MeshText mesh;
    mesh.frame = frame;
    mesh.line = lex_.line;
    std::size_t count = 0;
    // Three numbers take at least 6 bytes with a separator or brace after each, as in "0 0 0;".
    // The other minimum sizes are found alike: 4 for a UV pair, 10 for a colour's index and four
    // parts.
    if (!ReadCount(count, "Mesh vertex", 6)) return false;
    mesh.positions.resize(count);
    for (Float3& p : mesh.positions) {
      if (!ReadFloats(p.data(), 3, "a vertex")) return false;
    }
    std::size_t faces = 0;
    if (!ReadCount(faces, "Mesh face", 2)) return false;
    mesh.faceStart.reserve(faces + 1);
    for (std::size_t f = 0; f < faces; ++f) {
      std::size_t n = 0;
      if (!ReadCount(n, "face corner", 2)) return false;
      for (std::size_t i = 0; i < n; ++i) {
        uint32_t index = 0;
        if (!ReadIndex(index, mesh.positions.size(), "face vertex index")) return false;
        mesh.corner.push_back(index);
      }
      // Tested before each new face start is narrowed to 32 bits, which keeps the stored offsets
      // exact.
      if (mesh.corner.size() > std::numeric_limits<uint32_t>::max() / 8) {
        return FailHere("too many face corners");
      }
      mesh.faceStart.push_back(static_cast<uint32_t>(mesh.corner.size()));
    }
    // Has to precede the member loop: MaterialList takes the number of faces from this array's
    // size, as BuildMesh does later. Faces without a material list keep -1.
    mesh.faceMaterial.assign(faces, -1);
    for (;;) {
      std::string_view member;
      if (!NextMember(member, "Mesh")) return false;
      if (member.empty()) break;
      bool ok;
      if (member == "MeshNormals") {
        ok = Normals(mesh);
      } else if (member == "MeshTextureCoords") {
        ok = TextureCoords(mesh);
      } else if (member == "MeshVertexColors") {
        ok = VertexColours(mesh);
      } else if (member == "MeshMaterialList") {
        ok = MaterialList(mesh);
      } else {
        ok = SkipObject();  // skin weights, duplication indices, ...: not used
      }
      if (!ok) return false;
    }
    // Kept in text form; Finish builds the meshes only once the whole file has parsed.
    meshes_.push_back(std::move(mesh));
    return true;
  }

  bool Normals(MeshText& mesh) {
    std::string_view name;
    std::size_t count = 0, faces = 0;
    if (!Open(name) || !ReadCount(count, "MeshNormals normal", 6)) return false;
    mesh.normals.resize(count);
    for (Float3& n : mesh.normals) {
      if (!ReadFloats(n.data(), 3, "a normal")) return false;
    }
    if (!ReadCount(faces, "MeshNormals face", 2)) return false;
    // Normals are matched to corners by place, so the face count here and the corner count of each
    // face below must equal the mesh's. With faceStart {0, 3, 7}, corner 2 of face 1 is entry 3 +
    // 2 = 5 in both corner and normalCorner.
    if (faces != mesh.faceStart.size() - 1) {
      return FailHere("MeshNormals has " + std::to_string(faces) + " faces, the mesh " +
                      std::to_string(mesh.faceStart.size() - 1));
    }
    mesh.normalCorner.resize(mesh.corner.size());
    for (std::size_t f = 0; f < faces; ++f) {
      std::size_t n = 0;
      if (!ReadCount(n, "normal face corner", 2)) return false;
      if (n != mesh.faceStart[f + 1] - mesh.faceStart[f]) {
        return FailHere("MeshNormals face " + std::to_string(f) + " has the wrong corner count");
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (!ReadIndex(mesh.normalCorner[mesh.faceStart[f] + i], count, "normal index")) {
          return false;
        }
      }
    }
    return Close("MeshNormals");
  }

  bool TextureCoords(MeshText& mesh) {
    std::string_view name;
    std::size_t count = 0;
    if (!Open(name) || !ReadCount(count, "MeshTextureCoords", 4)) return false;
    if (count != mesh.positions.size()) {
      return FailHere("MeshTextureCoords has " + std::to_string(count) + " entries for " +
                      std::to_string(mesh.positions.size()) + " vertices");
    }
    mesh.uv.resize(count);
    for (auto& uv : mesh.uv) {
      if (!ReadFloats(uv.data(), 2, "a texture coordinate")) return false;
    }
    return Close("MeshTextureCoords");
  }

  bool VertexColours(MeshText& mesh) {
    std::string_view name;
    std::size_t count = 0;
    if (!Open(name) || !ReadCount(count, "MeshVertexColors", 10)) return false;
    // The list names its vertices by index and may leave some out; those stay opaque white. If a
    // vertex is listed twice, the later colour stays.
    mesh.colour.assign(mesh.positions.size(), {255, 255, 255, 255});
    for (std::size_t i = 0; i < count; ++i) {
      uint32_t index = 0;
      std::array<float, 4> c{};
      if (!ReadIndex(index, mesh.positions.size(), "vertex colour index") ||
          !ReadFloats(c.data(), 4, "a vertex colour")) {
        return false;
      }
      for (std::size_t k = 0; k < 4; ++k) {
        // Clamping first keeps the result within a byte; lround rounds halves up here, so 0.5
        // becomes 127.5 and then 128.
        mesh.colour[index][k] =
            static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
      }
    }
    return Close("MeshVertexColors");
  }

  bool MaterialList(MeshText& mesh) {
    std::string_view name;
    std::size_t materials = 0, indices = 0;
    if (!Open(name) || !ReadCount(materials, "MeshMaterialList material", 2) ||
        !ReadCount(indices, "MeshMaterialList face", 1)) {
      return false;
    }
    const std::size_t faces = mesh.faceMaterial.size();
    if (indices > faces) return FailHere("MeshMaterialList has more faces than the mesh");
    // These indices count within this list only. They are checked against the announced number of
    // materials, before the materials themselves have been read.
    std::vector<uint32_t> local(indices);
    for (uint32_t& index : local) {
      if (!ReadIndex(index, materials, "material index")) return false;
    }
    std::vector<int32_t> global;  // this list's materials as model material indices
    // NextMember cannot be used here, since it skips nameless inline blocks and {Name} is a
    // reference that matters in this list.
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::LBrace) {  // {Name}: a material defined at the top level
        const Token ref = lex_.Next();
        if (ref.kind != Tok::Word || lex_.Next().kind != Tok::RBrace) {
          return Fail(ref, "malformed material reference");
        }
        // Resolved at once, so the material must be defined earlier in the file than the mesh that
        // refers to it.
        const auto found = named_.find(std::string(ref.text));
        if (found == named_.end()) {
          return Fail(ref, "unknown material " + std::string(ref.text));
        }
        global.push_back(found->second);
        continue;
      }
      if (t.kind != Tok::Word) return Fail(t, "MeshMaterialList not closed");
      if (t.text == "Material") {
        std::string_view materialName;
        if (!Open(materialName)) return false;
        Material m;
        if (!MaterialBody(m)) return false;
        // A named inline material is registered too, so later meshes can refer to it by name.
        if (!materialName.empty()) {
          named_[std::string(materialName)] = static_cast<int32_t>(out_.materials.size());
        }
        global.push_back(static_cast<int32_t>(out_.materials.size()));
        out_.materials.push_back(std::move(m));
      } else if (!SkipObject()) {
        return false;
      }
    }
    // This makes every index in local valid for global, as all are below materials. Surplus
    // materials do no harm and stay in the model.
    if (global.size() < materials) {
      return FailHere("MeshMaterialList names " + std::to_string(materials) +
                      " materials but gives " + std::to_string(global.size()));
    }
    // Files may list fewer face indices than faces (often one): the last one goes on.
    for (std::size_t f = 0; f < faces; ++f) {
      // With two indices for four faces, the faces use entries 0, 1, 1, 1. The empty test also
      // protects size() - 1 from wrapping; without any index the faces keep -1.
      if (!local.empty()) mesh.faceMaterial[f] = global[local[std::min(f, local.size() - 1)]];
    }
    return true;
  }

  bool AnimationSetBlock() {
    std::string_view name;
    if (!Open(name)) return false;
    AnimationSet set;
    set.name = std::string(name);
    std::vector<PendingTrack> tracks;
    for (;;) {
      std::string_view member;
      if (!NextMember(member, "AnimationSet")) return false;
      if (member.empty()) break;
      if (member == "Animation") {
        PendingTrack track;
        if (!AnimationBlock(track)) return false;
        tracks.push_back(std::move(track));
      } else if (!SkipObject()) {
        return false;
      }
    }
    // Both vectors grow together and only after the set has parsed, which keeps pendingSets_[s]
    // belonging to out_.animations[s].
    pendingSets_.push_back(std::move(tracks));
    out_.animations.push_back(std::move(set));
    return true;
  }

  bool AnimationBlock(PendingTrack& track) {
    std::string_view name;
    if (!Open(name)) return false;
    track.line = lex_.line;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::RBrace) return true;
      if (t.kind == Tok::LBrace) {  // {FrameName}
        const Token ref = lex_.Next();
        // An empty {} is passed over and leaves the name as it was; of several references the last
        // one counts.
        if (ref.kind == Tok::RBrace) continue;
        if (ref.kind != Tok::Word || lex_.Next().kind != Tok::RBrace) {
          return Fail(ref, "malformed frame reference");
        }
        track.frameName = std::string(ref.text);
        continue;
      }
      if (t.kind != Tok::Word) return Fail(t, "Animation not closed");
      if (t.text == "AnimationKey") {
        if (!AnimationKey(track.track)) return false;
      } else if (!SkipObject()) {
        return false;  // AnimationOptions and others
      }
    }
  }

  bool AnimationKey(AnimationTrack& track) {
    std::string_view name;
    int64_t type = 0;
    std::size_t keys = 0;
    if (!Open(name) || !ReadInt(type, "AnimationKey type")) return false;
    if (type < 0 || type > 4) return FailHere("unknown AnimationKey type " + std::to_string(type));
    // Type 0 is a rotation of 4 values, 1 a scale and 2 a position of 3 each, 3 and 4 a matrix of
    // 16. The 2 added below stand for the time and the value count that precede the values of each
    // key.
    const std::size_t expected = type == 0 ? 4 : type <= 2 ? 3 : 16;
    if (!ReadCount(keys, "AnimationKey key", expected + 2)) return false;
    for (std::size_t k = 0; k < keys; ++k) {
      int64_t time = 0, values = 0;
      if (!ReadInt(time, "a key time") || !ReadInt(values, "a key's value count")) return false;
      // A negative count becomes a huge unsigned number and fails this test as well, so v, with
      // room for 16, is never overrun.
      if (static_cast<uint64_t>(values) != expected) {
        return FailHere("AnimationKey of type " + std::to_string(type) + " with " +
                        std::to_string(values) + " values per key");
      }
      std::array<float, 16> v{};
      if (!ReadFloats(v.data(), expected, "a key value")) return false;
      // Whole tick numbers are exact in a float up to 16777216; larger ones may be rounded.
      // Several AnimationKey blocks of one type append to the same list, which Finish sorts.
      const auto t = static_cast<float>(time);
      switch (type) {
        case 0: track.rotations.push_back({t, {v[0], v[1], v[2], v[3]}}); break;
        case 1: track.scales.push_back({t, {v[0], v[1], v[2]}}); break;
        case 2: track.positions.push_back({t, {v[0], v[1], v[2]}}); break;
        default: {
          AnimationTrack::MatrixKey key{t, {}};
          key.m.m = v;
          track.matrices.push_back(key);
        }
      }
    }
    return Close("AnimationKey");
  }

  // Positions, per corner normals, UVs and colours into one Mesh of the model per .x Mesh.
  bool BuildMesh(MeshText& mesh) {
    const std::size_t faces = mesh.faceMaterial.size();
    std::vector<Float3> faceNormal(faces);
    std::vector<Float3> points;
    for (std::size_t f = 0; f < faces; ++f) {
      points.clear();
      for (uint32_t c = mesh.faceStart[f]; c < mesh.faceStart[f + 1]; ++c) {
        points.push_back(mesh.positions[mesh.corner[c]]);
      }
      faceNormal[f] = PolygonNormal(points.data(), points.size());
    }
    // Without MeshNormals: each vertex gets the average of its faces' normals.
    std::vector<Float3> vertexNormal;
    if (mesh.normalCorner.empty()) {
      vertexNormal.assign(mesh.positions.size(), {0, 0, 0});
      for (std::size_t f = 0; f < faces; ++f) {
        for (uint32_t c = mesh.faceStart[f]; c < mesh.faceStart[f + 1]; ++c) {
          // Averaging follows the vertex index, not the position: faces sharing an index are
          // smoothed together, while vertices duplicated at the same place keep separate normals
          // and so a hard edge.
          for (std::size_t k = 0; k < 3; ++k) vertexNormal[mesh.corner[c]][k] += faceNormal[f][k];
        }
      }
      for (Float3& n : vertexNormal) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Sums of (1, 0, 0) and (0, 1, 0) scale to about (0.707, 0.707, 0). A vertex that no face
        // uses, or whose normals cancel out, has no direction to scale and gets straight up
        // instead of a division by zero.
        n = length > 1e-12f ? Float3{n[0] / length, n[1] / length, n[2] / length} : Float3{0, 1, 0};
      }
    }
    MeshAssembly assembly;
    std::vector<Vertex> cornerVertex;
    std::vector<uint32_t> triangles;
    for (std::size_t f = 0; f < faces; ++f) {
      const uint32_t first = mesh.faceStart[f];
      const std::size_t n = mesh.faceStart[f + 1] - first;
      // Points and lines have no area to draw. They still hold their places in faceStart and
      // faceMaterial, so the numbering of the other faces is unaffected.
      if (n < 3) continue;
      // The buffer is reused between faces. Nothing stale shows through, because position and
      // normal are always rewritten, and UV and colour are written either for every corner of the
      // mesh or for none.
      cornerVertex.resize(n);
      points.clear();
      for (std::size_t i = 0; i < n; ++i) {
        const uint32_t v = mesh.corner[first + i];
        Vertex& vertex = cornerVertex[i];
        vertex.position = mesh.positions[v];
        points.push_back(vertex.position);
        vertex.normal = mesh.normalCorner.empty() ? vertexNormal[v]
                                                  : mesh.normals[mesh.normalCorner[first + i]];
        if (!mesh.uv.empty()) vertex.uv = mesh.uv[v];
        if (!mesh.colour.empty()) vertex.colour = mesh.colour[v];
      }
      triangles.clear();
      TriangulatePolygon(points.data(), n, triangles);
      // The triangle entries are corner numbers within this polygon, from 0 to n - 1, not vertex
      // indices of the mesh, hence the lookup in cornerVertex.
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (!AddMeshTriangle(assembly, mesh.faceMaterial[f], cornerVertex[triangles[t]],
                             cornerVertex[triangles[t + 1]], cornerVertex[triangles[t + 2]])) {
          error_ = "model too large";
          return false;
        }
      }
    }
    // A mesh without any triangle adds nothing to the model, so out_.meshes can be shorter than
    // the list of Mesh blocks.
    if (!assembly.mesh.vertices.empty()) out_.meshes.push_back(FinishMesh(assembly, mesh.frame));
    return true;
  }

  bool Finish() {
    for (MeshText& mesh : meshes_) {
      if (!BuildMesh(mesh)) return false;
      // Frees the text form as soon as its mesh is built, so both forms of all meshes are not held
      // at once.
      mesh = MeshText{};
    }
    // Animations name their frames; a track for a frame the file does not have is dropped.
    std::unordered_map<std::string, int32_t> frameIndex;
    for (std::size_t i = 0; i < out_.frames.size(); ++i) {
      // try_emplace keeps an existing entry, so of several frames with the same name the first in
      // the file gets the tracks.
      frameIndex.try_emplace(out_.frames[i].name, static_cast<int32_t>(i));
    }
    for (std::size_t s = 0; s < out_.animations.size(); ++s) {
      AnimationSet& set = out_.animations[s];
      for (PendingTrack& pending : pendingSets_[s]) {
        const auto found = frameIndex.find(pending.frameName);
        if (found == frameIndex.end()) continue;
        AnimationTrack track = std::move(pending.track);
        track.frame = found->second;
        SortByTime(track.rotations);
        SortByTime(track.scales);
        SortByTime(track.positions);
        SortByTime(track.matrices);
        // Relies on the sorting above: the last key of each list is then its latest. Rotations
        // ending at 30 and positions at 45 raise the set's length to at least 45.
        for (float last : {track.rotations.empty() ? 0.0f : track.rotations.back().time,
                           track.scales.empty() ? 0.0f : track.scales.back().time,
                           track.positions.empty() ? 0.0f : track.positions.back().time,
                           track.matrices.empty() ? 0.0f : track.matrices.back().time}) {
          set.length = std::max(set.length, last);
        }
        set.tracks.push_back(std::move(track));
      }
    }
    ComputeBounds(out_);
    return true;
  }

  std::string_view bytes_;
  const std::string& path_;
  ModelData& out_;
  std::string& error_;
  // Initialised from bytes_, so bytes_ must stay declared before it: members are initialised in
  // the order of their declaration.
  Lexer lex_{bytes_};
  std::vector<MeshText> meshes_;
  std::vector<std::vector<PendingTrack>> pendingSets_;  // parallel to out_.animations
  std::unordered_map<std::string, int32_t> named_;      // top-level and named materials
};

}  // namespace

// The parser keeps references to path, out and error and lives only for this call, as do its views
// into bytes.
bool ParseX(std::string_view bytes, const std::string& path, ModelData& out, std::string& error) {
  XParser parser(bytes, path, out, error);
  return parser.Run();
}

}  // namespace gamelib
