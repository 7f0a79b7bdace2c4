#include "demo.h"
namespace corvane::teamd {
Status seedDemo(Store&, std::FILE*) { return ok(); }
}  // namespace corvane::teamd
