// Sorvel's entry point. The desktop window is not built yet: for now the program
// says what it can do and exits.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("Sorvel 0.1.0");
    return 0;
  }
  std::puts("Sorvel 0.1.0\n"
            "The desktop window is not built yet. So far this build holds the JSON record core;\n"
            "run 'make test' to see it at work.");
  return 0;
}
