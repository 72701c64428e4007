# An empty program folder: the very first start, whose memo file is not there yet.
lay_out() { :; }
