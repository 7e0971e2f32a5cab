// A library that exists only for the search path it is linked with.
int runpath_fixture(void)
{
	return 0;
}
