// Small helper for the end-to-end script:
//   e2e_helper defaults FILE     writes the option.dat of a fresh installation to FILE
//   e2e_helper close WINDOW_ID   asks the window to close the way a window manager does
//                                (a WM_DELETE_WINDOW client message), as a player's click on
//                                the close box would; there is no window manager under Xvfb.
//   e2e_helper records CLEAR RANKING
//                                reads clear.dat and ranking.dat as the game does and prints
//                                "records=R plays=P clears=C best=B history=M": the songs
//                                with a record, their summed play and clear counts, the best
//                                score of all, the plays in the history. Exit 1 when either
//                                file is missing or damaged.
//   e2e_helper midi FILE         writes a short Standard MIDI File to FILE: a title track,
//                                a right hand ("Piano RH", eight quarter notes from middle C)
//                                and a left hand ("Piano LH", four half notes below), at 120
//                                beats a minute.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/midi_file.h"
#include "records/clear_records.h"
#include "records/play_history.h"
#include "settings/settings.h"

namespace {

int WriteDefaults(const char* path) {
  koravi::Settings s;
  koravi::SetDefaultSettings(&s);
  return koravi::SaveSettings(s, path) ? 0 : 1;
}

int CloseWindow(const char* idText) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "e2e_helper: cannot open the display\n");
    return 1;
  }
  Window window = static_cast<Window>(std::strtoul(idText, nullptr, 0));
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status ok = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}

bool ReadBytes(const char* path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int PrintRecords(const char* clearPath, const char* rankingPath) {
  std::vector<uint8_t> clear, ranking;
  if (!ReadBytes(clearPath, &clear) || !ReadBytes(rankingPath, &ranking)) {
    std::printf("cannot read %s or %s\n", clearPath, rankingPath);
    return 1;
  }
  koravi::ClearRecords records;
  koravi::PlayHistory history;
  std::string problem;
  if (!koravi::DecodeClearRecords(clear.data(), clear.size(), &records, &problem)) {
    std::printf("%s is damaged: %s\n", clearPath, problem.c_str());
    return 1;
  }
  if (!koravi::DecodePlayHistory(ranking.data(), ranking.size(), &history, &problem)) {
    std::printf("%s is damaged: %s\n", rankingPath, problem.c_str());
    return 1;
  }
  long long plays = 0, clears = 0;
  int best = 0;
  for (const auto& entry : records.records) {
    plays += entry.second.playCount;
    clears += entry.second.clearCount;
    best = std::max(best, entry.second.bestScore);
  }
  std::printf("records=%zu plays=%lld clears=%lld best=%d history=%zu\n", records.records.size(),
              plays, clears, best, history.Entries().size());
  return 0;
}

koravi::midifile::Track HandTrack(const char* name, int32_t key, int32_t notes, int32_t length) {
  koravi::midifile::Track t;
  koravi::midifile::Event e;
  e.kind = koravi::midifile::EventKind::kTrackName;
  e.text = name;
  t.events.push_back(e);
  for (int32_t i = 0; i < notes; ++i) {
    koravi::midifile::Event on;
    on.tick = int64_t{i} * length;
    on.kind = koravi::midifile::EventKind::kNoteOn;
    on.data1 = static_cast<uint8_t>(key + (i % 4) * 2);
    on.data2 = 90;
    koravi::midifile::Event off = on;
    off.tick += length - 8;
    off.kind = koravi::midifile::EventKind::kNoteOff;
    t.events.push_back(on);
    t.events.push_back(off);
  }
  return t;
}

int WriteMidi(const char* path) {
  koravi::midifile::MidiFile f;
  f.ticksPerBeat = 96;
  koravi::midifile::Track title;
  koravi::midifile::Event name;
  name.kind = koravi::midifile::EventKind::kTrackName;
  name.text = "E2E Hands";
  title.events.push_back(name);
  f.tracks = {title, HandTrack("Piano RH", 60, 8, 96), HandTrack("Piano LH", 48, 4, 192)};
  const std::vector<uint8_t> bytes = koravi::midifile::WriteMidiFile(f);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "defaults") == 0) return WriteDefaults(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "records") == 0) return PrintRecords(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "midi") == 0) return WriteMidi(argv[2]);
  std::fprintf(stderr,
               "usage: e2e_helper defaults FILE | close WINDOW_ID | records CLEAR RANKING | "
               "midi FILE\n");
  return 2;
}
