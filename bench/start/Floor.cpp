// The floor of a process start: a C++ program that does what `korvane --version` does (says
// a name and a version through the C++ runtime) and links nothing beyond that runtime.
#include <iostream>
#include <string>

int main() {
    const std::string version = "1.0.0";
    std::cout << "floor " << version << '\n';
    return 0;
}
