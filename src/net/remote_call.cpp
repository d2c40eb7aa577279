/*
 * Lists argument type names, comma separated, for the dropped-call warning; no arguments give an
 * empty string.
 */
#include "net/remote_call.h"

namespace net::detail {

std::string describeShape(const std::vector<Value>& args) {
  std::string out;
  for (const Value& v : args) {
    if (!out.empty()) out += ", ";
    out += valueTypeName(v.type());
  }
  return out;
}

}  // namespace net::detail
