// Where the tests find the source tree, the built program and its data folder.
#include "test_paths.h"

namespace testpaths {
const char* SourceDir() { return RAILWAY_SOURCE_DIR; }
const char* RunDir() { return RAILWAY_RUN_DIR; }
const char* Binary() { return RAILWAY_BINARY; }
}  // namespace testpaths
