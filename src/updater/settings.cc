/*
 * Derives the tool paths and the codesign requirement texts from plain settings; the image and
 * application texts share one set of signer clauses, so a change to those clauses reaches both.
 */
#include "updater/settings.h"

#include "updater/files.h"

namespace corvane::updater {

ToolPaths ToolPaths::inDirectory(const std::string& dir) {
  // Filled by position, so this order must match the field order of ToolPaths.
  return {joinPath(dir, "codesign"), joinPath(dir, "spctl"), joinPath(dir, "PlistBuddy"),
          joinPath(dir, "hdiutil"),  joinPath(dir, "ditto"), joinPath(dir, "open")};
}

namespace {
std::string signerClauses(const Settings& s) {
  return "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
         "certificate leaf[field.1.2.840.113635.100.6.1.13] exists and "
         "certificate leaf[subject.OU] = \"" +
         s.teamId + "\"";
}
}  // namespace

std::string imageRequirement(const Settings& s) { return signerClauses(s); }

std::string appRequirement(const Settings& s) {
  return signerClauses(s) + " and identifier \"" + s.bundleId + "\"";
}

}  // namespace corvane::updater
