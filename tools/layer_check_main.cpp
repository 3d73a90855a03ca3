// The entry point of the layer checks: each links one layer whole with only
// the layers below it, and runs nothing. That it links is the check.
int main() { return 0; }
