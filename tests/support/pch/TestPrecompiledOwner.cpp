// Builds the tests' precompiled Qt headers with the compile options every test shares.
int main()
{
    return 0;
}
