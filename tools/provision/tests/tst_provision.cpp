// Does nothing: the program exits with status 0 at once.
int main(){}
