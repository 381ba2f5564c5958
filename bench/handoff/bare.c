/* Only starts and exits: the floor under any launch of a program on this machine. */
int main(void) { return 0; }
