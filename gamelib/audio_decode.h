// The audio service's own seams: the MP3 check every sound and piece of music passes before
// the mixer sees it, and the loads from bytes that LoadSound and StartMusic end in (the tests,
// the benchmark and the fuzz target reach the service here without the file resolver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Mix_Chunk;

namespace gamelib {

// Where the frames of one whole MPEG audio Layer III stream lie in `data`: after optional ID3v2
// tags, frames whose headers chain from one to the next (junk between frames is skipped as
// decoders do), at least one audio frame, and nothing cut off: the last frame is complete and,
// when the first frame is a Xing/Info frame that gives a frame count, no fewer frames follow.
// Trailing ID3v1/APE tags and zero padding may follow. false when the data is no such stream.
// Only [begin, end) goes to the mixer: its own tag readers crash on malformed tags.
bool FindMp3Stream(const uint8_t* data, std::size_t size, std::size_t& begin, std::size_t& end);

// Decodes a whole MP3 into a chunk in the mixer's output format; nullptr when the bytes are
// not a complete MP3, decode to nothing, or no mixer is open. Free with Mix_FreeChunk.
Mix_Chunk* DecodeSound(const std::vector<uint8_t>& bytes);

// LoadSound and StartMusic after the file has been read: same results, same rules.
int32_t LoadSoundFromMemory(const std::vector<uint8_t>& bytes, int32_t buffers);
int32_t StartMusicFromMemory(std::vector<uint8_t> bytes, int32_t mode);

}  // namespace gamelib
