// What --db names: sqlite:FILE, or PostgreSQL in either form libpq reads (a
// URI, or key=value pairs), checked before anything is opened.
#include <libpq-fe.h>

#include "collect/database.h"

namespace collect {

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool is_postgres_target(const std::string& target) {
  return starts_with(target, "postgresql://") || starts_with(target, "postgres://") ||
         (!starts_with(target, "sqlite:") && target.find('=') != std::string::npos);
}

bool check_database_target(const std::string& target, std::string& error) {
  if (starts_with(target, "sqlite:")) {
    // Both are SQLite's private databases, gone when the process ends.
    if (target == "sqlite:" || target == "sqlite::memory:")
      return error = target + " needs a file, sqlite:FILE (not SQLite's private database, lost at exit)", false;
    return true;
  }
  if (!is_postgres_target(target))
    return error = redacted_url(target) + ": not sqlite:FILE, postgresql://... or libpq's key=value form", false;
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(target.c_str(), &message);
  if (options == nullptr) {
    std::string text = message != nullptr ? message : "out of memory";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // libpq quotes a URI it cannot read whole, password and all.
    const std::string shown = redacted_url(target);
    for (size_t at = text.find(target); at != std::string::npos; at = text.find(target, at + shown.size()))
      text.replace(at, target.size(), shown);
    error = shown + ": " + text;
  }
  PQfreemem(message);
  PQconninfoFree(options);
  return options != nullptr;
}

std::string redacted_conninfo(const std::string& conninfo) {
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  // What does not parse may hold a password anywhere after its key.
  if (options == nullptr) {
    const size_t key = conninfo.find("password");
    return key == std::string::npos ? conninfo : conninfo.substr(0, key) + "***";
  }
  std::string out;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string value = std::string(o->keyword) == "password" || o->dispchar[0] == '*' ? "***" : o->val;
    out += (out.empty() ? "" : " ") + std::string(o->keyword) + "=";
    if (value.empty() || value.find_first_of(" '\\") != std::string::npos) {
      out += '\'';
      for (const char c : value) out += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
      out += '\'';
    } else {
      out += value;
    }
  }
  PQconninfoFree(options);
  return out;
}

}  // namespace collect
