// The element-name table compiled into featstore, used when the Resource
// library cannot be loaded, and the lookup shared by both sources.
#pragma once

namespace featstore {

// Text of a string id in the compiled-in table, or nullptr.
const char* builtInResourceString(unsigned id);

// Fills buffer (size bytes, always terminated) with the text of id: from the
// loaded library when module is not null, else from the compiled-in table.
// Returns the number of characters copied.
int loadResourceString(void* module, unsigned id, char* buffer, int size);

}  // namespace featstore
