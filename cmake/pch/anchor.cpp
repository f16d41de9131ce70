// The translation unit that builds a shared precompiled header (the header
// comes in through the compiler's command line); it has nothing of its own.
