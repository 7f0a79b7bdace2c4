// Our stand-ins for code signatures: a signed disk image and a signed
// manifest of an application bundle's files.
//
// Disk image: a tar archive, then its minisign signature, then a 16-byte
// footer "CVSIG" + the signature's length as ten decimal digits + "\n". The
// signature covers the archive bytes only.
//
// Bundle manifest: Contents/_CodeSignature/CodeResources, signed by
// Contents/_CodeSignature/CodeResources.minisig. Text lines:
//   corvane-code-resources 1
//   team <team identifier>
//   identifier <bundle identifier>
//   dir\t<path>
//   file\t<x or ->\t<sha256>\t<path>        (x: executable)
//   link\t<target>\t<path>
// with paths relative to the bundle, sorted. Every file, directory and link
// of the bundle is listed except the manifest and its signature; device
// files, pipes, sockets, set-id bits and links leaving the bundle are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace corvane::tools {

inline constexpr char kSealDir[] = "Contents/_CodeSignature";
inline constexpr char kManifestPath[] = "Contents/_CodeSignature/CodeResources";
inline constexpr char kManifestSigPath[] = "Contents/_CodeSignature/CodeResources.minisig";

struct ImageParts {
  std::uint64_t archiveLength = 0;
  std::string signature;
};
// Reads the footer and the signature of an image.
Result<ImageParts> splitImage(const std::string& path);

struct TreeEntry {
  char kind = 'f';  // 'd' directory, 'f' file, 'l' symbolic link
  std::string path;
  bool executable = false;
  std::string sha256;
  std::string target;

  bool operator==(const TreeEntry&) const = default;
};

// The bundle's entries, sorted by path.
Result<std::vector<TreeEntry>> scanTree(const std::string& bundle);

struct Manifest {
  std::string team;
  std::string identifier;
  std::vector<TreeEntry> entries;
};
std::string manifestText(const Manifest& m);
Result<Manifest> parseManifest(const std::string& text);

// The first difference between the manifest and the tree, as an error.
Result<void> compareTree(const Manifest& m, const std::vector<TreeEntry>& tree);

// SHA-256 of a file as lower-case hexadecimal.
Result<std::string> fileSha256(const std::string& path);

// Whether a relative link target, taken from the directory of `linkPath`
// (relative to the root), stays inside the root.
bool linkStaysInside(const std::string& linkPath, const std::string& target);
// Whether the link at `linkRel` below `root` ends inside the root when it and
// every link met on the way (in any chain of relative links) are followed
// on the file system. Absolute targets and loops count as leaving.
bool linkResolvesInside(const std::string& root, const std::string& linkRel);

std::string readFile(const std::string& path, bool* ok = nullptr);

}  // namespace corvane::tools
