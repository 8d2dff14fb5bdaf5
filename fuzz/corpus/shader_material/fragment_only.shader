// fragment only
#shader fragment
F
