# An empty file is an empty program: the first fetch runs past its end.
#! stdout ""
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
