// The executable the test item belongs to; only its file and resources matter.
int main()
{
	return 0;
}
