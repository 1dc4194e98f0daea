// The smallest C++ program: the yardstick for the start-up cost of a listing.
int main() {}
