# An empty program folder: the very first start.
lay_out() { :; }
