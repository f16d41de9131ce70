// The translation unit that builds the test programs' precompiled header
// (tests/support/test_pch.h); it has nothing of its own.
