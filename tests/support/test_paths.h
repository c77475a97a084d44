// Where the tests find the source tree, the built program and its data folder.
#pragma once

namespace testpaths {
const char* SourceDir();  // the repository
const char* RunDir();     // the program's folder: the binary, model/ and sound/
const char* Binary();     // the program
}  // namespace testpaths
