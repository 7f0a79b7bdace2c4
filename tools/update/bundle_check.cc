/*
 * Checks a disk image or an application bundle against a set of public keys, stopping at the first
 * failure. An image is split into archive and signature, and the signature is checked over the
 * archive length. A bundle takes more steps, in a fixed order: file types, manifest signature,
 * manifest contents, then the tree on disk against the manifest.
 */
#include "bundle_check.h"

#include <sys/stat.h>

#include <filesystem>

#include "seal.h"

namespace corvane::tools {

Result<void> verifyImage(const std::string& image, const std::vector<PublicKey>& keys) {
  auto parts = splitImage(image);
  if (!parts) return fail(parts.error());
  auto sig = parseSignature(parts->signature);
  if (!sig) return fail(Error::plain(image + ": " + sig.error().text()));
  if (auto r = verifyFile(*sig, image, parts->archiveLength, keys); !r) {
    return fail(Error::plain(image + ": " + r.error().text()));
  }
  return {};
}

Result<void> verifyBundle(const std::string& bundle, const std::vector<PublicKey>& keys,
                          const std::string& team, const std::string& identifier) {
  struct stat st;
  // lstat does not follow links, so a link to a bundle is refused like any other non-directory.
  if (lstat(bundle.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail(Error::plain(bundle + ": bundle format unrecognized, invalid, or unsuitable"));
  }
  // The seal is read from real directories and regular files only, never
  // through a link that could point at another bundle's seal.
  for (const char* rel : {"Contents", kSealDir}) {
    if (lstat((bundle + "/" + rel).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return fail(Error::plain(bundle + ": " + std::string(rel) + " is not a directory"));
    }
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(bundle + "/" + kSealDir, ec)) {
    if (lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return fail(Error::plain(bundle + ": " + kSealDir + " holds " + e.path().filename().string() +
                               ", which is not a regular file"));
    }
  }
  // When the directory cannot be opened the loop runs zero times, so without this test an
  // unreadable seal directory would pass as one with no bad entries.
  if (ec) return fail(Error::plain(bundle + ": cannot read " + kSealDir + ": " + ec.message()));
  bool okManifest = false, okSig = false;
  const std::string manifestText = readFile(bundle + "/" + kManifestPath, &okManifest);
  const std::string sigText = readFile(bundle + "/" + kManifestSigPath, &okSig);
  if (!okManifest || !okSig) return fail(Error::plain(bundle + ": code object is not signed at all"));
  auto sig = parseSignature(sigText);
  if (!sig) return fail(Error::plain(bundle + ": " + sig.error().text()));
  // The signature is checked over the same string that is parsed below, so the manifest is not
  // read again in between. Team and identifier mean something only after this step.
  if (auto r = verifyData(*sig, manifestText, keys); !r) {
    return fail(Error::plain(bundle + ": " + r.error().text()));
  }
  auto manifest = parseManifest(manifestText);
  if (!manifest) return fail(Error::plain(bundle + ": " + manifest.error().text()));
  if (manifest->team != team) {
    return fail(Error::plain(bundle + ": signed for team " + manifest->team + ", not " + team));
  }
  // An empty `identifier` accepts any identifier of the team.
  if (!identifier.empty() && manifest->identifier != identifier) {
    return fail(Error::plain(bundle + ": identifier is " + manifest->identifier + ", not " + identifier));
  }
  auto tree = scanTree(bundle);
  if (!tree) return fail(tree.error());
  // The signature covers only the manifest text; this comparison extends it to the files actually
  // present.
  if (auto r = compareTree(*manifest, *tree); !r) {
    return fail(Error::plain(bundle + ": a sealed resource is missing or invalid: " + r.error().text()));
  }
  return {};
}

}  // namespace corvane::tools
