// The compile report: the error text, the song summary and one line per event.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "script/compiler.h"

namespace koravi {

// Builds the whole text in memory and then writes it in one call. Events are walked from firstNode
// as they stand, so their order and ms values mean something only after the compile has sorted and
// timed the song. The path is a separate step, derived from the header and handed to the writer by
// the caller.
std::string FormatCompileReport(const CompiledSong& song, const SongHeader& header,
                                const ScriptErrors& errors) {
  std::string out = "[Error Infomation]\n";
  out += errors.text;
  out += "[Musicdata Infomation]\n";
  char line[kDescribeSize + 64];
  std::snprintf(line, sizeof(line), "Octorb: %d - %d\n", header.lowestOctave, header.highestOctave);
  out += line;
  out += "Useitem: ";
  if (header.waveUsed) out += "WAVE ";
  if (header.leftWheelUsed) out += "LeftWheel ";
  if (header.rightWheelUsed) out += "RightWheel ";
  out += "\n";
  std::snprintf(line, sizeof(line), "totalchip: %d\nmusictime: %d\n", header.chipCount,
                song.musicTimeMs);
  out += line;
  out += "\n[Script Infomation]\n";
  char text[kDescribeSize];
  for (const EventNode* n = song.firstNode; n != nullptr; n = n->next) {
    const SongEvent& e = *n->event;
    // Measures count from 1 and last 192 ticks: tick 400 prints as 003:016.
    std::snprintf(line, sizeof(line), "%03d:%03d t:%6d | ", e.tick / 192 + 1, e.tick % 192, e.ms);
    out += line;
    e.Describe(text);
    out += text;
    out += "\n";
  }
  return out;
}

std::string CompileReportPath(const SongHeader& header) {
  return std::string(header.songFolder) + header.scriptFile + ".txt";
}

bool WriteCompileReport(const std::string& reportPath, const CompiledSong& song,
                        const SongHeader& header, const ScriptErrors& errors, std::string* error) {
  // A save like the others: a FIFO under the name is never waited on, a link there is
  // replaced rather than written through, and a full disk leaves the old report whole.
  const std::string report = FormatCompileReport(song, header, errors);
  std::string why;
  const bool saved = platform::SaveFileReplacing(platform::ResolveGamePathForSaving(reportPath),
                                                 report.data(), report.size(), &why);
  if (!saved && error != nullptr) *error = why;
  return saved;
}

}  // namespace koravi
