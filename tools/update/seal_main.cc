// corvane-seal manifest BUNDLE TEAM IDENTIFIER
//   Writes BUNDLE/Contents/_CodeSignature/CodeResources listing every file of
//   the bundle (seal.h). Sign it afterwards with
//   minisign -S -s KEY -m CodeResources -x CodeResources.minisig
// corvane-seal image ARCHIVE SIGNATURE OUTPUT
//   Writes the disk image: the archive, its signature and the footer.
// corvane-seal release VERSION URL SHA256 SIZE NOTES_FILE OUTPUT
//   Writes the release manifest; each non-empty line of NOTES_FILE ("-" for
//   none) is one note.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "seal.h"

using namespace corvane::tools;

namespace {

// Both seal files are removed before the scan, so the new manifest never lists its predecessor and
// no old signature stays beside it. A missing file is no error for remove, so a first run and a
// repeated run take the same path.
int manifest(const std::string& bundle, const std::string& team, const std::string& id) {
  std::filesystem::remove(bundle + "/" + kManifestPath);
  std::filesystem::remove(bundle + "/" + kManifestSigPath);
  auto tree = scanTree(bundle);
  if (!tree) {
    std::fprintf(stderr, "corvane-seal: %s\n", tree.error().text().c_str());
    return 1;
  }
  // The directory is made only after the scan. A failure left in ec shows up later, when the
  // stream cannot open its file.
  std::error_code ec;
  std::filesystem::create_directories(bundle + "/" + kSealDir, ec);
  Manifest m{team, id, {}};
  for (auto& e : *tree) {
    // On a repeated run the scan also finds the seal directory, and on a first run it does not.
    // Skipping it keeps both manifests the same.
    if (e.path != kSealDir) m.entries.push_back(e);
  }
  std::ofstream out(bundle + "/" + kManifestPath, std::ios::binary | std::ios::trunc);
  out << manifestText(m);
  // A failed open or write leaves the stream in a failed state, so this one test after the flush
  // covers all three steps.
  if (!out.flush()) {
    std::fprintf(stderr, "corvane-seal: cannot write the manifest\n");
    return 1;
  }
  return 0;
}

// The output is the archive, then the signature, then 16 footer bytes. A reader starts from the
// end: the footer gives the signature's length, and what precedes the signature is the archive.
int image(const std::string& archive, const std::string& signature, const std::string& output) {
  bool okS = false;
  std::ifstream a(archive, std::ios::binary);
  std::string s = readFile(signature, &okS);
  if (!a || !okS || s.empty() || s.size() > 4096) {
    std::fprintf(stderr, "corvane-seal: cannot read the archive or its signature\n");
    return 1;
  }
  // Five letters, ten digits and a newline make 16 bytes, and snprintf needs one more for its
  // terminator. A 300-byte signature gives CVSIG0000000300 and the newline; the terminator is not
  // written out.
  char footer[17];
  std::snprintf(footer, sizeof footer, "CVSIG%010zu\n", s.size());
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << a.rdbuf() << s << std::string(footer, 16);
  if (!out.flush()) {
    std::fprintf(stderr, "corvane-seal: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

int release(const std::string& version, const std::string& url, const std::string& sha,
            const std::string& size, const std::string& notesFile, const std::string& output) {
  corvane::Json notes = corvane::Json::array();
  if (notesFile != "-") {
    std::ifstream in(notesFile);
    if (!in) {
      std::fprintf(stderr, "corvane-seal: cannot read %s\n", notesFile.c_str());
      return 1;
    }
    // A last line without a newline still counts as a note.
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) notes.push_back(line);
    }
  }
  corvane::Json j = corvane::Json::object();
  j["version"] = version;
  j["notes"] = notes;
  j["mac"] = corvane::Json::object();
  j["mac"]["url"] = url;
  j["mac"]["sha256"] = sha;
  // The size is stored as a number, not a string. It is converted before the output is opened, so
  // text that is not a number leaves an existing file as it was.
  j["mac"]["size"] = std::stoll(size);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << j.dump(2) << "\n";
  if (!out.flush()) {
    std::fprintf(stderr, "corvane-seal: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // argc includes the program name, so three operands after the command make 5. Wrong usage
  // returns 2, while a command that fails returns 1.
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "manifest" && argc == 5) return manifest(argv[2], argv[3], argv[4]);
  if (cmd == "image" && argc == 5) return image(argv[2], argv[3], argv[4]);
  if (cmd == "release" && argc == 8) {
    return release(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  }
  std::fprintf(stderr,
               "usage: corvane-seal manifest BUNDLE TEAM IDENTIFIER\n"
               "       corvane-seal image ARCHIVE SIGNATURE OUTPUT\n"
               "       corvane-seal release VERSION URL SHA256 SIZE NOTES_FILE OUTPUT\n");
  return 2;
}
