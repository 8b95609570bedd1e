// Test helper: opens one box in a separate process and keeps it open until standard input
// closes or the process is killed. Prints "open" once the box is open, or the error.

#include "store/BoxStore.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: box-holder DIR NAME\n");
        return 64;
    }
    quorix::store::BoxStore store(QString::fromLocal8Bit(argv[1]));
    try {
        store.openBox(QString::fromLocal8Bit(argv[2]));
    } catch (const quorix::store::BoxError &e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
