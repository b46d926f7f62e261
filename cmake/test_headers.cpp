// The program that precompiles the headers every test program shares (cmake/Kx2.cmake): it
// has no tests of its own.
