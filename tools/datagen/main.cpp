// The data generator: writes the program's model/ and sound/ folders under the folder given
// on the command line. Deterministic: the same bytes on every run. The sounds are made on
// threads of their own, as encoding them is most of the work.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio_synth.h"
#include "cars.h"
#include "crossing.h"
#include "mp3_encoder.h"
#include "mqo_writer.h"
#include "music.h"
#include "scenery.h"
#include "sound_plan.h"
#include "track.h"
#include "x_writer.h"

namespace {

// Command-line entry that turns the generators' output into files and reports the result as an
// exit code: 0 when everything was written, 1 on a failure, 2 on wrong usage. main makes the two
// folders, starts one thread per sound, writes the models itself while those threads encode, then
// joins them and gathers their results. WriteFile serves both sides without a lock, since each
// call has its own stream and each file its own name.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now; the stream is
  // therefore tested after this, not after the write.
  out.close();
  if (!out) {
    std::fprintf(stderr, "datagen: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: datagen <folder>  (writes <folder>/model and <folder>/sound)\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root(argv[1]);
  std::error_code ec;
  fs::create_directories(root / "model", ec);
  fs::create_directories(root / "sound", ec);
  if (ec) {
    std::fprintf(stderr, "datagen: cannot make %s: %s\n", root.string().c_str(),
                 ec.message().c_str());
    return 1;
  }

  // Sounds first, in the background.
  struct Job {
    std::string name;
    std::function<datagen::Samples()> make;
    int32_t kbps;
    bool ok = false;
  };
  std::vector<Job> jobs;
  jobs.push_back({"train.mp3", datagen::TrainLoop, 128});
  jobs.push_back({"fumikiri_t.mp3", [] { return datagen::CrossingBell(true); }, 128});
  jobs.push_back({"fumikiri.mp3", [] { return datagen::CrossingBell(false); }, 96});
  // The lambda takes i by value because it runs later on a thread, when this loop variable is
  // gone.
  for (int32_t i = 0; i < 6; ++i)
    jobs.push_back({datagen::kPieces[i].file, [i] { return datagen::MusicPiece(i); }, 112});
  std::vector<std::thread> threads;
  // The threads hold references into jobs, so the list must be complete by here: a later push_back
  // could move its elements.
  for (Job& job : jobs) {
    threads.emplace_back([&job, &root] {
      std::vector<uint8_t> mp3 = datagen::EncodeMp3(job.make(), datagen::kSampleRate, job.kbps);
      // An empty result means the encoding failed, and then no file is written.
      job.ok =
          !mp3.empty() && WriteFile(root / "sound" / job.name, std::string(mp3.begin(), mp3.end()));
    });
  }

  bool ok = true;
  for (int32_t kind = 0; kind < 8; ++kind) {
    // With &= the call on the right is made even after an earlier failure, so one bad file doesn't
    // stop the rest.
    ok &= WriteFile(root / "model" / ("senro" + std::to_string(kind) + ".mqo"),
                    datagen::MqoText(datagen::TrackModel(kind)));
  }
  ok &= WriteFile(root / "model" / "ground.mqo", datagen::MqoText(datagen::GroundModel()));
  ok &= WriteFile(root / "model" / "tunnel.mqo", datagen::MqoText(datagen::TunnelModel()));
  for (const char* car :
       {"ef65", "ed75", "dd51", "kasha1", "kasha2", "kasha3", "kasha4", "kasha5"}) {
    ok &= WriteFile(root / "model" / (std::string(car) + ".mqo"),
                    datagen::MqoText(datagen::CarModel(car)));
  }
  ok &= WriteFile(root / "model" / "humikiri.x", datagen::XText(datagen::CrossingModel()));

  // The joins must come before job.ok is read, and before the vector goes: destroying a thread not
  // yet joined ends the program.
  for (std::thread& t : threads) t.join();
  for (const Job& job : jobs) {
    if (!job.ok) std::fprintf(stderr, "datagen: could not make sound/%s\n", job.name.c_str());
    ok &= job.ok;
  }
  return ok ? 0 : 1;
}
