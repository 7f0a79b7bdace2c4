/*
 * Finds one simple value in an XML property list without a full XML parser. The text becomes a
 * flat list of tags and text pieces, blank text is dropped, and the top-level dictionary is then
 * walked as key and value pairs. Nested values are skipped by counting depth, so keys inside them
 * cannot match.
 */
#include "plist.h"

#include <vector>

namespace corvane::tools {
namespace {

struct Token {
  enum Kind { kOpen, kClose, kEmpty, kText } kind;
  std::string name;  // element name, or the text
};

// In "AT&amp;T" the '&' is at 2 and ';' at 6, so the index jumps to 6 and the result is "AT&T".
// Unknown entities, numeric ones included, are copied as they stand.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    auto semi = s.find(';', i);
    if (semi == std::string::npos) {
      out.push_back('&');
      continue;
    }
    std::string ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else out += "&" + ent + ";";
    i = semi;
  }
  return out;
}

// Returns false only for a comment, CDATA section or tag that is not closed. Nesting is not
// checked here; attributes are discarded.
bool tokenize(const std::string& x, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < x.size()) {
    if (x[i] != '<') {
      auto lt = x.find('<', i);
      if (lt == std::string::npos) lt = x.size();
      out.push_back({Token::kText, unescape(x.substr(i, lt - i))});
      i = lt;
      continue;
    }
    if (x.compare(i, 4, "<!--") == 0) {
      auto end = x.find("-->", i + 4);
      if (end == std::string::npos) return false;
      i = end + 3;
      continue;
    }
    if (x.compare(i, 9, "<![CDATA[") == 0) {
      auto end = x.find("]]>", i + 9);
      if (end == std::string::npos) return false;
      // CDATA text skips unescape(), since entities have no meaning inside it.
      out.push_back({Token::kText, x.substr(i + 9, end - i - 9)});
      i = end + 3;
      continue;
    }
    auto gt = x.find('>', i);
    if (gt == std::string::npos) return false;
    std::string tag = x.substr(i + 1, gt - i - 1);
    i = gt + 1;
    // Drops the XML declaration and the DOCTYPE, which would otherwise stand before the opening
    // plist tag.
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      out.push_back({Token::kClose, tag.substr(1)});
      continue;
    }
    bool empty = tag.back() == '/';
    if (empty) tag.pop_back();
    std::string name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    out.push_back({empty ? Token::kEmpty : Token::kOpen, name});
  }
  return true;
}

}  // namespace

Result<std::string> plistValue(const std::string& xml, const std::string& key) {
  std::vector<Token> toks;
  if (!tokenize(xml, toks)) return fail(Error::plain("Error Reading File: not a property list"));
  std::vector<Token> t;
  for (auto& tok : toks) {
    // Indentation between elements must go, or the walk would meet text where it expects a tag. A
    // string of blanks alone therefore reads as empty.
    if (tok.kind == Token::kText && tok.name.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    t.push_back(std::move(tok));
  }
  std::size_t i = 0;
  if (i < t.size() && t[i].kind == Token::kOpen && t[i].name == "plist") ++i;
  if (i >= t.size() || t[i].kind != Token::kOpen || t[i].name != "dict") {
    return fail(Error::plain("Error Reading File: top level is not a dictionary"));
  }
  ++i;
  const std::string missing = "Print: Entry, \":" + key + "\", Does Not Exist";
  // Walk the top-level dictionary: <key>K</key> then one value element.
  while (i < t.size()) {
    if (t[i].kind == Token::kClose && t[i].name == "dict") break;
    if (!(t[i].kind == Token::kOpen && t[i].name == "key")) {
      return fail(Error::plain("Error Reading File: malformed dictionary"));
    }
    std::string k;
    ++i;
    // The text is optional, so an empty key element gives an empty name.
    if (i < t.size() && t[i].kind == Token::kText) k = t[i++].name;
    if (i >= t.size() || t[i].kind != Token::kClose || t[i].name != "key") {
      return fail(Error::plain("Error Reading File: malformed key"));
    }
    ++i;
    if (i >= t.size()) break;
    const Token& v = t[i];
    // Self-closing elements have no closing token, so they take one step and must not reach the
    // depth count. Booleans are matched here by element name.
    if (v.kind == Token::kEmpty) {
      if (k == key) {
        if (v.name == "true" || v.name == "false") return v.name;
        if (v.name == "string") return std::string();
        return fail(Error::plain(missing));
      }
      ++i;
      continue;
    }
    if (v.kind != Token::kOpen) return fail(Error::plain("Error Reading File: malformed value"));
    // Skip the value element with everything inside it.
    std::string text;
    int depth = 0;
    std::size_t j = i;
    // Ends on the value's own closing tag. For an array holding one string the depth goes 1, 2, 1,
    // 0, and the inner text at depth 2 is not collected. Pieces at depth 1 are joined, so text
    // split by a comment comes back whole.
    for (; j < t.size(); ++j) {
      if (t[j].kind == Token::kOpen) ++depth;
      if (t[j].kind == Token::kClose) --depth;
      if (t[j].kind == Token::kText && depth == 1) text += t[j].name;
      if (depth == 0) break;
    }
    if (j >= t.size()) return fail(Error::plain("Error Reading File: unterminated value"));
    if (k == key) {
      if (v.name == "string" || v.name == "integer" || v.name == "real" || v.name == "date") {
        return text;
      }
      // An array or dictionary under the wanted key is reported like an absent entry. The first
      // match decides; later duplicates are not looked at.
      return fail(Error::plain(missing));
    }
    i = j + 1;
  }
  return fail(Error::plain(missing));
}

}  // namespace corvane::tools
